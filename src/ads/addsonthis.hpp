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

// What the hook needs of the Family level controller: its current level (0-based) and its
// extra-time offer. The controller fills it when it registers; until then the hook reads the
// saved "CurentLevel" and has no offer to hide.
struct FamilyLevelLink {
    int (*currentLevel)() = nullptr;
    ds::Object* (*moretime)() = nullptr;
};
void setFamilyLevelLink(FamilyLevelLink link);
