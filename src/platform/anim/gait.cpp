/*
 * Swings leg and arm joints and bobs the body according to the distance the object really covered
 * since the last frame. Enabling records the rest rotations; lateUpdate then turns movement into a
 * smoothed speed, speed into a swing amplitude, and both into a phase whose sine poses the joints.
 * Target poses are built from the recorded rests, not from the previous frame, so they do not
 * drift. Disabling writes the rests back, so the next capture does not take a half-swung pose for
 * rest.
 */
#include "platform/anim/gait.hpp"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

void Gait::describe(ClassInfo<Gait>& c) {
    c.inherits<Behaviour>()
        .field("leftLegs", &Gait::leftLegs)
        .field("rightLegs", &Gait::rightLegs)
        .field("leftArms", &Gait::leftArms)
        .field("rightArms", &Gait::rightArms)
        .field("body", &Gait::body)
        .field("legLength", &Gait::legLength)
        .field("armSwing", &Gait::armSwing)
        .field("maxSwing", &Gait::maxSwing)
        .field("armsHeldBy", &Gait::armsHeldBy)
        .field("carried", &Gait::carried)
        .field("carryPose", &Gait::carryPose);
}
DS_REGISTER(Gait)

namespace {
constexpr float kRad = 0.0174532925f;
// quatFromEuler about one axis, without the two turns of zero.
Quat pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(1, 0, 0)); }
Quat roll(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1)); }
}  // namespace

// Skips the write when q repeats the last one and the joint still reads as it did after that
// write. The all-zero start value of given equals no unit rotation, so the first call goes
// through.
void Gait::turn(Joint& j, Transform& t, const Quat& q) {
    if (q == j.given && t.localRotation() == j.held) return;
    t.setLocalRotation(q);
    j.given = q;
    j.held = t.localRotation();
}

void Gait::capture() {
    joints_.clear();
    auto add = [&](const std::vector<Handle<Object>>& list, float side, bool arm) {
        for (const auto& h : list)
            if (Object* o = h.get()) joints_.push_back({h, o->transform().localRotation(), side, arm});
    };
    // Left leg and right arm share +1, right leg and left arm -1, so each arm swings with the
    // opposite leg.
    add(leftLegs, 1, false);
    add(rightLegs, -1, false);
    add(leftArms, -1, true);
    add(rightArms, 1, true);
    if (Object* b = body.get()) bodyRest_ = b->transform().localPosition();
    // The negated comparison also catches NaN; the phase step divides by this length.
    if (!(legLength > 0.05f) || !std::isfinite(legLength)) {
        log::error("{}: Gait.legLength must be above 0.05 m, got {}; using 0.9", object().path(), legLength);
        legLength = 0.9f;
    }
}

void Gait::restore() {
    for (const Joint& j : joints_)
        if (Object* o = j.o.get()) o->transform().setLocalRotation(j.rest);
    if (Object* b = body.get()) b->transform().setLocalPosition(bodyRest_);
}

void Gait::onEnable() {
    capture();
    last_ = transform().position();
    have_ = true;
    speed_ = amplitude_ = phase_ = 0;
    armWeight_ = 1;
}

bool Gait::carrying() const {
    for (const auto& h : carried)
        if (Object* o = h.get(); o && o->activeInScene()) return true;
    return false;
}

void Gait::onDisable() {
    restore();
    have_ = false;
}

void Gait::lateUpdate() {
    const float dt = world().time().deltaTime;
    const Vec3 now = transform().position();
    if (!have_) {
        last_ = now;
        have_ = true;
    }
    if (dt <= 0) return;  // paused: hold the pose
    Vec3 step = now - last_;
    last_ = now;
    step.y = 0;
    // A jump of more than a few metres in one frame is a teleport, not a stride.
    const float raw = glm::length(step) > 3.0f ? 0.0f : glm::length(step) / dt;
    // Closes dt / 0.12 of the gap per frame, about 14% at 60 frames a second; the min stops a long
    // frame from overshooting.
    speed_ += (raw - speed_) * std::min(1.0f, dt / 0.12f);

    // Swing grows with speed: a stroll, a walk, a run.
    const float target = speed_ < 0.15f ? 0.0f : std::clamp(12.0f + 5.0f * speed_, 15.0f, maxSwing);
    const float rate = 90.0f * dt;  // degrees per second the swing may change
    // At 2 m/s the target is 12 + 5 x 2 = 22 degrees, approached by at most 1.5 degrees a frame at
    // 60 frames a second.
    amplitude_ += std::clamp(target - amplitude_, -rate, rate);
    if (amplitude_ > 0.5f) {
        // At mid-swing a foot moves at leg length x amplitude x phase rate, which must equal the
        // body's speed: 1.4 m/s with 0.9 m legs and 19 degrees gives about 4.7 radians a second.
        // The floor of 15 degrees keeps the phase from racing while the swing is still small.
        phase_ += speed_ * dt / (legLength * std::max(amplitude_, 15.0f) * kRad);
        // Wrapping by whole turns leaves the sine unchanged and keeps the float precise.
        phase_ = std::fmod(phase_, 6.2831853f * 64);
    } else {
        // Settle on the nearer standing phase so the next walk starts from the feet together.
        const float rest = std::round(phase_ / 3.1415927f) * 3.1415927f;
        // The sine is 0 at multiples of pi; a phase of 4, for example, eases to 3.14.
        phase_ += (rest - phase_) * std::min(1.0f, dt * 4);
    }
    breath_ = std::fmod(breath_ + dt * 1.9f, 6.2831853f);

    bool held = false;
    if (!armsHeldBy.empty()) {
        Animator* a = animator_.get();
        if (!a) animator_ = a = object().getComponent<Animator>();
        if (a)
            for (const auto& f : armsHeldBy) held = held || a->getBool(f);
    }
    const bool carry = !held && carrying();
    // Drops to 0 at once but takes 0.4 s to come back, after a carry as well as after a flag.
    armWeight_ = held || carry ? 0.0f : std::min(1.0f, armWeight_ + dt / 0.4f);

    const float s = std::sin(phase_);
    const float idle = 1 - std::min(1.0f, amplitude_ / 15.0f);
    for (Joint& j : joints_) {
        Object* o = j.o.get();
        if (!o) continue;
        if (!j.arm) {
            turn(j, o->transform(), j.rest * pitch(j.side * amplitude_ * s));
            continue;
        }
        if (carry) {
            const Quat pose = j.rest * quatFromEuler(carryPose);
            // Starts from the rotation the arm has now, so it eases into the carry pose from
            // wherever the swing left it.
            o->transform().setLocalRotation(glm::slerp(o->transform().localRotation(), pose, std::min(1.0f, dt / 0.2f)));
            continue;
        }
        if (armWeight_ <= 0) continue;
        const float sway = idle * 2.0f * std::sin(breath_);
        const Quat pose = j.rest * pitch(j.side * armSwing * amplitude_ * s) * roll(j.side * sway);
        turn(j, o->transform(), armWeight_ >= 1 ? pose : glm::slerp(o->transform().localRotation(), pose, armWeight_));
    }
    if (Object* b = body.get()) {
        // Highest when the legs pass each other, lowest at the longest stride.
        const float drop = 0.03f * (amplitude_ / std::max(maxSwing, 1.0f)) * std::abs(s);
        // Offsets start from the rest position each frame, so they never add up. The full drop is
        // 3 cm, at maxSwing; breathing adds up to 4 mm and fades out by 15 degrees of swing.
        b->transform().setLocalPosition(bodyRest_ - Vec3(0, drop, 0) + Vec3(0, idle * 0.004f * std::sin(breath_), 0));
    }
}

}  // namespace ds
