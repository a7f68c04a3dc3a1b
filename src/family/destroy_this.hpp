#pragma once
// Removes its object a fixed time (game time) after its first frame: 7 s, or 4 s for
// DestroyThisObject.
#include "platform/core/world.hpp"

class DestroyThis : public ds::Behaviour {
    DS_CLASS(DestroyThis)

    static constexpr float kDelay = 7;
    void start() override { world().destroy(object(), kDelay); }
};

class DestroyThisObject : public ds::Behaviour {
    DS_CLASS(DestroyThisObject)

    static constexpr float kDelay = 4;
    void start() override { world().destroy(object(), kDelay); }
};
