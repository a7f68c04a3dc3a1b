#pragma once
// On a native-ad overlay: while it shows, the overlay object "2" shows its two native-ad slots
// (children 0 and 1) when no banner style is set, else its banner slot (child 2).
#include "platform/core/behaviour.hpp"

class NativeAdsController : public ds::Behaviour {
    DS_CLASS(NativeAdsController)

    void onEnable() override;
    void onDisable() override;
    void NextScene();  // test button: the advert test scene

private:
    void showSlots(bool show);
};
