#pragma once
// On the main menu's in-house advert panel. When the panel first shows it puts up the in-house
// adverts (resources "Big" and "Inhouse_Ads", and "AdC" in the alternative-store build); when it
// goes (closed, or its scene unloaded while it shows) the top banner comes, the fallback adverts
// open for good ("POP" 1) and the native-ad overlay "2" is cleared.
#include "platform/core/behaviour.hpp"

class MainMenuIH : public ds::Behaviour {
    DS_CLASS(MainMenuIH)

    void start() override;
    void onDisable() override;

private:
    bool shown_ = false;  // its scene start ran: the panel was on screen
};
