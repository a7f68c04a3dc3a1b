#include "platform/vehicle/driving_camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/vehicle/camera_framing.hpp"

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
        .field("avoidWalls", &DrivingCamera::avoidWalls)
        .field("wallMargin", &DrivingCamera::wallMargin)
        .field("easeOutSpeed", &DrivingCamera::easeOutSpeed)
        .method("SetTarget", &DrivingCamera::SetTarget)
        .method("Snap", &DrivingCamera::Snap);
}
DS_REGISTER(DrivingCamera)

void DrivingCamera::SetTarget(Object* t) { target = t; }

void DrivingCamera::Snap() {
    placed_ = false;
    pull_ = 0;
}

float DrivingCamera::clearance(const Object& target, Vec3 from, Vec3 dir, float length) const {
    auto* physics = world().system<PhysicsWorld>();
    if (!physics) return length;
    for (const RaycastHit& h : physics->raycastAll(from, dir, length + wallMargin)) {
        // Only still geometry: not the target (nor what it carries or rides), not a body that moves.
        const Transform* t = &h.object().transform();
        bool own = false;
        for (; t; t = t->parent()) own = own || &t->object() == &target;
        for (t = &target.transform(); t && !own; t = t->parent()) own = &t->object() == &h.object();
        if (own) continue;
        if (Rigidbody* rb = h.rigidbody(); rb && !rb->isKinematic()) continue;
        return std::clamp(h.distance - wallMargin, 0.3f, length);
    }
    return length;
}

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
    float dist = distance, up = height, lookUp = lookHeight, ahead = 0;
    // The target's framing, looked up again only when the target or the tree changed.
    if (t->instanceId() != framingOf_ || world().treeStamp() != framingStamp_) {
        framing_ = t->getComponent<CameraFraming>();
        framingOf_ = t->instanceId();
        framingStamp_ = world().treeStamp();
    }
    if (const CameraFraming* f = framing_.get(); f && f->enabled()) {
        dist = f->distance;
        up = f->height;
        lookUp = f->lookHeight;
        ahead = f->lookAhead;
    }
    const float r = glm::radians(yaw_);
    const Vec3 behind(std::sin(r), 0, std::cos(r));
    const Vec3 goal = tt.position() - behind * dist + Vec3(0, up, 0);
    Transform& self = transform();
    Vec3 pos = placed_ ? glm::mix(self.position(), goal, ease(followSpeed, dt)) : goal;
    // Walls and the nearest rule count from the target itself; only the view aims ahead of it, so
    // a camera pulled in by a wall never ends up in front of what it follows.
    const Vec3 look = tt.position() + Vec3(0, lookUp, 0);
    const Vec3 aim = look + behind * ahead;
    {
        // A car backing up towards the camera would drive into it while it eases: it backs away
        // with the car, never nearer than most of its distance (walls may still pull it in below).
        const Vec3 toGoal = goal - look;
        const float full = glm::length(toGoal);
        const Vec3 d = pos - look;
        const float len = glm::length(d);
        const float nearest = 0.8f * full;
        if (full > 1e-3f && len < nearest) pos = look + (len > 0.25f * full ? d / len : toGoal / full) * nearest;
    }
    if (avoidWalls) {
        // How much nearer than its place behind the target it must stand: in at once (never a
        // frame inside the wall), back out gently.
        const Vec3 g = goal - look;
        const float lenG = glm::length(g);
        float cap = std::numeric_limits<float>::infinity();  // no wall: it glides as it likes
        if (lenG > 1e-3f) {
            const float blocked = lenG - clearance(*t, look, g / lenG, lenG);
            if (!placed_ || blocked >= pull_) pull_ = blocked;
            else pull_ += (blocked - pull_) * ease(easeOutSpeed, dt);
            if (pull_ > 1e-4f) cap = std::max(0.3f, lenG - pull_);
        }
        // Where it is easing to now may look past another corner: that one it never enters.
        const Vec3 d = pos - look;
        const float len = glm::length(d);
        if (len > 1e-3f) {
            const Vec3 u = d / len;
            const float reach = std::min({len, cap, clearance(*t, look, u, len)});
            if (reach < len) pos = look + u * reach;
        }
    }
    self.setPosition(pos);
    self.lookAt(aim);
    placed_ = true;
}

}  // namespace ds
