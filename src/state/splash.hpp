#pragma once
// The first scene's screen: the title shows for 8 s, then the main menu. It also keeps the
// display awake for the rest of the run.
#include "platform/core/behaviour.hpp"

class splash : public ds::Behaviour {
    DS_CLASS(splash)

    static constexpr float kDelay = 8;

    void start() override;
    void wait();
};
