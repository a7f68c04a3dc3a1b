#pragma once
// How a chase camera frames this vehicle: a tall or long one (a box truck, a tow truck with a car
// on its arm) is followed from further back and higher up, looking at a point ahead of it, so
// that the road, its markers and what lies ahead stay in sight over it. A DrivingCamera whose
// target carries one uses these numbers instead of its own.
#include "platform/core/behaviour.hpp"

namespace ds {

class CameraFraming : public Behaviour {
    DS_CLASS(CameraFraming)

    float distance = 6;    // metres behind
    float height = 2.5f;   // metres above
    float lookHeight = 1;  // looks at this far above the target's origin
    float lookAhead = 0;   // ... and this far ahead of it
};

}  // namespace ds
