#pragma once
// Spins its object slowly about its own up axis (the booth's display figure, a sign).
#include "platform/core/behaviour.hpp"

class RotateObject : public ds::Behaviour {
    DS_CLASS(RotateObject)

    static constexpr float kDegreesPerSecond = 7;

    bool rotate = true;

    void awake() override { rotate = true; }
    void start() override { rotate = true; }
    void update() override;
};
