/*
 * Rolls and steers wheels from how their vehicle's transform changed between frames. Enabling
 * records rest rotations, measures the wheelbase and notes position and heading; lateUpdate
 * compares against those, updates the shared roll and steer angles, and applies them on top of
 * each rest.
 */
#include "platform/anim/wheel_spin.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

void WheelSpin::describe(ClassInfo<WheelSpin>& c) {
    c.inherits<Behaviour>()
        .field("wheels", &WheelSpin::wheels)
        .field("frontWheels", &WheelSpin::frontWheels)
        .field("radius", &WheelSpin::radius)
        .field("maxSteer", &WheelSpin::maxSteer);
}
DS_REGISTER(WheelSpin)

namespace {
float yawOf(const Transform& t) {
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z);
}
}  // namespace

void WheelSpin::onEnable() {
    if (!(radius > 0.01f) || !std::isfinite(radius)) {
        log::error("{}: WheelSpin.radius must be above 0.01 m, got {}; using 0.33", object().path(), radius);
        radius = 0.33f;
    }
    rest_.clear();
    given_.clear();
    float front = 0, back = 0;
    int nf = 0, nb = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        Object* w = wheels[i].get();
        // A missing wheel still gets an entry, so rest_ keeps the same indices as wheels.
        rest_.push_back(w ? w->transform().localRotation() : Quat(1, 0, 0, 0));
        if (!w) continue;
        const float z = (transform().worldToLocal() * Vec4(w->transform().position(), 1)).z;
        if (static_cast<int>(i) < frontWheels) {
            front += z;
            ++nf;
        } else {
            back += z;
            ++nb;
        }
    }
    // The gap between the mean front and mean rear z in the vehicle's frame. Without wheels on
    // both ends the earlier value stays.
    if (nf && nb) wheelbase_ = std::max(0.5f, std::abs(front / static_cast<float>(nf) - back / static_cast<float>(nb)));
    last_ = transform().position();
    lastYaw_ = yawOf(transform());
}

void WheelSpin::lateUpdate() {
    const float dt = world().time().deltaTime;
    if (dt <= 0) return;
    const Vec3 now = transform().position();
    const Vec3 moved = now - last_;
    last_ = now;
    const float yaw = yawOf(transform());
    float turn = yaw - lastYaw_;
    lastYaw_ = yaw;
    // Takes the short way round: from 3.1 to -3.1 radians the raw difference is -6.2, which
    // becomes about +0.08.
    if (turn > 3.1415927f) turn -= 6.2831853f;
    if (turn < -3.1415927f) turn += 6.2831853f;
    // Position and heading are already stored, so the jump is not counted in the next frame
    // either.
    if (glm::length(moved) > 5.0f) return;  // a teleport rolls nothing
    const float forward = glm::dot(moved, transform().forward());
    // One metre forward at radius 0.33 adds about 174 degrees; reversing subtracts.
    roll_ = std::fmod(roll_ + glm::degrees(forward / radius), 360.0f);
    const float v = forward / dt;
    float target = 0;
    // With a 2.7 m wheelbase, turning 0.5 radians a second at 10 m/s gives atan(0.135), about 7.7
    // degrees. Near standstill the division would blow up, so the wheels straighten instead.
    if (std::abs(v) > 0.5f) target = glm::degrees(std::atan(wheelbase_ * (turn / dt) / v));
    target = std::clamp(target, -maxSteer, maxSteer);
    steer_ += (target - steer_) * std::min(1.0f, dt / 0.15f);
    for (size_t i = 0; i < wheels.size() && i < rest_.size(); ++i) {
        Object* w = wheels[i].get();
        if (!w) continue;
        const float s = static_cast<int>(i) < frontWheels ? steer_ : 0.0f;
        // quatFromEuler about one axis each, without the turns of zero.
        const Quat q = rest_[i] * glm::angleAxis(glm::radians(s), Vec3(0, 1, 0)) * glm::angleAxis(glm::radians(roll_), Vec3(1, 0, 0));
        // A parked car's wheels would get the same again: leave them, unless something else turned them.
        Transform& t = w->transform();
        if (i < given_.size() && q == given_[i].first && t.localRotation() == given_[i].second) continue;
        t.setLocalRotation(q);
        if (given_.size() <= i) given_.resize(i + 1);
        given_[i] = {q, t.localRotation()};
    }
}

}  // namespace ds
