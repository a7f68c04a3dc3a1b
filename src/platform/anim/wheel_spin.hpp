#pragma once
// Turns a vehicle's wheels as it moves: each wheel rolls by the distance its car went forward
// over the wheel's radius, and the front ones steer by the angle the car's turning asks for
// (atan of wheelbase x turn rate / speed). For cars nobody steers by hand (AI traffic); a
// CarController turns its own wheels.
//
// Scene example: { "class": "WheelSpin", "wheels": ["Model/WheelFL", "Model/WheelFR",
//                  "Model/WheelRL", "Model/WheelRR"], "frontWheels": 2, "radius": 0.33 }
#include <utility>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class WheelSpin : public Behaviour {
    DS_CLASS(WheelSpin)

    std::vector<Handle<Object>> wheels;
    int frontWheels = 2;         // the first this many of `wheels` steer
    float radius = 0.33f;        // metres
    float maxSteer = 35;         // degrees

    float rolled() const { return roll_; }    // degrees turned so far
    float steer() const { return steer_; }    // degrees, now

    void onEnable() override;
    void lateUpdate() override;

private:
    std::vector<Quat> rest_;
    std::vector<std::pair<Quat, Quat>> given_;  // per wheel: the rotation last given, and what it then held
    Vec3 last_{0};
    float lastYaw_ = 0, roll_ = 0, steer_ = 0;
    float wheelbase_ = 2.7f;
};

}  // namespace ds
