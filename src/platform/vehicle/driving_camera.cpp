#include "platform/vehicle/driving_camera.hpp"

#include <cmath>

#include "platform/core/world.hpp"

namespace ds {

namespace {
float headingOf(const Transform& t) {
    const Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}
// Frame-rate independent easing: the share of the gap closed in dt.
float ease(float rate, float dt) { return 1.f - std::exp(-std::max(0.f, rate) * std::max(0.f, dt)); }
}  // namespace

void DrivingCamera::describe(ClassInfo<DrivingCamera>& c) {
    c.inherits<Behaviour>()
        .field("target", &DrivingCamera::target)
        .field("distance", &DrivingCamera::distance)
        .field("height", &DrivingCamera::height)
        .field("lookHeight", &DrivingCamera::lookHeight)
        .field("followSpeed", &DrivingCamera::followSpeed)
        .field("rotationSpeed", &DrivingCamera::rotationSpeed)
        .method("SetTarget", &DrivingCamera::SetTarget)
        .method("Snap", &DrivingCamera::Snap);
}
DS_REGISTER(DrivingCamera)

void DrivingCamera::SetTarget(Object* t) { target = t; }

void DrivingCamera::Snap() { placed_ = false; }

void DrivingCamera::lateUpdate() {
    Object* t = target.get();
    if (!t) return;
    const Transform& tt = t->transform();
    const float dt = Time::deltaTime();
    const float want = headingOf(tt);
    if (!placed_) yaw_ = want;
    else {
        const float diff = std::fmod(want - yaw_ + 540.f, 360.f) - 180.f;
        yaw_ += diff * ease(rotationSpeed, dt);
    }
    const float r = glm::radians(yaw_);
    const Vec3 behind(std::sin(r), 0, std::cos(r));
    const Vec3 goal = tt.position() - behind * distance + Vec3(0, height, 0);
    Transform& self = transform();
    self.setPosition(placed_ ? glm::mix(self.position(), goal, ease(followSpeed, dt)) : goal);
    self.lookAt(tt.position() + Vec3(0, lookHeight, 0));
    placed_ = true;
}

}  // namespace ds
