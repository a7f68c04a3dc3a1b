#pragma once
// A chase camera: it follows its target from behind and above, easing after it, and looks at it.
// The target can be changed at any time (the camera glides over to the new one); Snap() jumps.
#include "platform/core/behaviour.hpp"

namespace ds {

class DrivingCamera : public Behaviour {
    DS_CLASS(DrivingCamera)

    Handle<Object> target;
    float distance = 6;        // metres behind
    float height = 2.5f;       // metres above
    float lookHeight = 1;      // looks at this far above the target's origin
    float followSpeed = 5;     // how quickly it closes the gap (per second)
    float rotationSpeed = 3;   // how quickly it swings round behind (per second)

    void SetTarget(Object* t);
    void Snap();

    void lateUpdate() override;

private:
    float yaw_ = 0;  // degrees, the heading it sits behind
    bool placed_ = false;
};

}  // namespace ds
