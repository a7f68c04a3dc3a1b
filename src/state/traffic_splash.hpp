#pragma once
// The Warden splash: the title shows for 7 s, then the Warden main menu. On leaving it switches
// off two children of the overlay object "2-2" (when the scene has one).
#include "platform/core/behaviour.hpp"

class TrafficSplash : public ds::Behaviour {
    DS_CLASS(TrafficSplash)

    static constexpr float kDelay = 7;
    static constexpr const char* kOverlay = "2-2";

    void start() override;
    void LoadNext();
};
