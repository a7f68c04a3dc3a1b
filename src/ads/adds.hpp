#pragma once
// The advert start-up object, in the game's first scene: it sets the advert flags from its scene
// fields, starts the networks and survives every scene change after.
#include "platform/core/behaviour.hpp"

class Adds : public ds::Behaviour {
    DS_CLASS(Adds)

    bool SmartBanner = false;  // use the smart (full-width) banner
    bool TopBanner = false;    // use the standard top banner
    bool IsAmazon = false;     // this is the alternative-store build

    void awake() override;  // creation: the flags, the second network, the analytics property
    void start() override;  // scene start: kept across scenes, screen on, the third and primary networks
};
