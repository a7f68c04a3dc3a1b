#pragma once
// A camera panned along the world's x axis with the arrow keys (Left Shift for three times the
// speed); Q switches to panning on its own. The pan eases in and out at DragSpeed.
#include "platform/core/behaviour.hpp"

class move_camera : public ds::Behaviour {
    DS_CLASS(move_camera)

    float Speed = 2;      // world units per second at full deflection
    float DragSpeed = 2;  // how fast dir moves towards its goal, per second
    float dir = 0;        // the deflection, -1..1
    bool dontTouchButtons = false;  // pans on its own, arrows ignored

    void lateUpdate() override;
};
