#pragma once
// An overlay that hides itself 3 s after its scene starts (or after it is first shown).
#include "platform/core/behaviour.hpp"

class load : public ds::Behaviour {
    DS_CLASS(load)

    static constexpr float kDelay = 3;

    void start() override;
    void NOW();
};
