#pragma once
// On the Family win and fail panels, told apart by their object names "GameWin" and "GameOver".
// When the panel shows: an interstitial and the level's screen view; the win panel also takes
// the extra-time offer away and freezes the game (time scale 0). When it goes: time scale 1.
#include "platform/core/behaviour.hpp"

class addsonthis : public ds::Behaviour {
    DS_CLASS(addsonthis)

    void onEnable() override;
    void onDisable() override;
};
