/*
 * Moves one property of a target object to an end value, or swings it back and forth, when a named
 * flag changes. flagChanged() records the start and end poses and picks a phase; update() then
 * advances the clock, fires events, blends the poses and writes the result until the phase is Idle
 * again. Rotations travel in the quaternion half of a Pose and everything else in the vector half,
 * so read, goal, mix and write must agree on which half a property uses.
 */
#include "platform/anim/anim_rule.hpp"

#include <array>
#include <cmath>

#include "platform/anim/animator.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

namespace {
// Indexed by the enum value, so the order here and in kEaseNames must match the enum declarations.
constexpr std::array<const char*, 4> kPropNames = {"localPosition", "localEulerAngles", "localScale", "active"};
constexpr std::array<const char*, 2> kEaseNames = {"linear", "smooth"};

// Returns an empty string on success and an error text otherwise; out is left alone on failure.
// The text lists the accepted names.
template <class E, std::size_t N>
std::string enumFrom(const Value& v, E& out, const std::array<const char*, N>& names, const char* what) {
    auto s = v.as<std::string>();
    if (s)
        for (std::size_t i = 0; i < N; ++i)
            if (*s == names[i]) return out = static_cast<E>(i), "";
    std::string list;
    for (std::size_t i = 0; i < N; ++i) list += (i ? ", " : "") + std::string(names[i]);
    return (s ? "unknown " + std::string(what) + " \"" + *s + "\"" : "expected a " + std::string(what) + " name") +
           " (" + list + ")";
}
}  // namespace

std::string ValueTraits<AnimProperty>::from(const Value& v, AnimProperty& out) {
    return enumFrom(v, out, kPropNames, "property");
}
Value ValueTraits<AnimProperty>::to(AnimProperty p) { return kPropNames[static_cast<std::size_t>(p)]; }
std::string ValueTraits<AnimEase>::from(const Value& v, AnimEase& out) { return enumFrom(v, out, kEaseNames, "ease"); }
Value ValueTraits<AnimEase>::to(AnimEase e) { return kEaseNames[static_cast<std::size_t>(e)]; }

void AnimRule::describe(ClassInfo<AnimRule>& c) {
    c.inherits<Behaviour>()
        .field("flag", &AnimRule::flag)
        .field("when", &AnimRule::when)
        .field("target", &AnimRule::target)
        .field("property", &AnimRule::property)
        .field("value", &AnimRule::value)
        .field("relative", &AnimRule::relative)
        .field("duration", &AnimRule::duration)
        .field("loop", &AnimRule::loop)
        .field("ease", &AnimRule::ease)
        .field("event", &AnimRule::event)
        .field("eventAt", &AnimRule::eventAt);
}
DS_REGISTER(AnimRule)

Object* AnimRule::targetObject() const { return target ? target.get() : &object(); }

// Checks the scene's values and replaces unusable ones with working defaults, so that update() can
// rely on them.
void AnimRule::awake() {
    const std::string where = object().path() + ": AnimRule \"" + flag + "\"";
    if (!object().getComponent<Animator>()) log::error("{}: no Animator on this object, the rule never fires", where);
    if (flag.empty()) log::error("{}: the flag name is empty", object().path());
    // Written as a negated comparison so that NaN, which fails every comparison, is caught as
    // well.
    if (!(duration >= 0) || !std::isfinite(duration)) {
        log::error("{}: duration {} is not 0 or more; using 0", where, duration);
        duration = 0;
    }
    // update() divides by the leg length while looping, so a zero duration must not get through.
    if (loop && (duration == 0 || property == AnimProperty::Active)) {
        log::error("{}: a loop needs a duration and a moving property; not looping", where);
        loop = false;
    }
    if (!(eventAt >= 0 && eventAt <= 1)) {
        log::error("{}: eventAt {} is outside 0..1; using 0.5", where, eventAt);
        eventAt = 0.5f;
    }
    if (!event.empty()) {
        bool found = false;
        for (const auto& c : object().components())
            if (const MethodInfo* m = c->classDesc().findMethod(event); m && m->arg == ArgKind::None) found = true;
        if (!found) log::error("{}: no behaviour here has a method \"{}\" without an argument for its event", where, event);
    }
    // Taken before any motion, so a relative rule does not drift: with base y 2 and offset 1, each
    // firing ends at 3.
    if (Object* t = targetObject()) captureBase(*t);
}

void AnimRule::fireEvent() {
    for (const auto& c : object().components()) {
        const MethodInfo* m = c->classDesc().findMethod(event);
        if (!m || m->arg != ArgKind::None) continue;
        Component& comp = *c;
        world().guarded(comp, event.c_str(), [&] { m->call(comp, Value{}); });
    }
}

void AnimRule::captureBase(Object& t) {
    base_ = read(t);
    haveBase_ = true;
}

AnimRule::Pose AnimRule::read(Object& t) const {
    Pose p;
    switch (property) {
        case AnimProperty::LocalPosition: p.v = t.transform().localPosition(); break;
        case AnimProperty::LocalScale: p.v = t.transform().localScale(); break;
        case AnimProperty::LocalEulerAngles: p.q = t.transform().localRotation(); break;
        case AnimProperty::Active: p.v.x = t.activeSelf() ? 1.f : 0.f; break;
    }
    return p;
}

void AnimRule::write(Object& t, const Pose& p) const {
    switch (property) {
        case AnimProperty::LocalPosition: t.transform().setLocalPosition(p.v); break;
        case AnimProperty::LocalScale: t.transform().setLocalScale(p.v); break;
        case AnimProperty::LocalEulerAngles: t.transform().setLocalRotation(p.q); break;
        case AnimProperty::Active: t.setActive(p.v.x != 0); break;
    }
}

AnimRule::Pose AnimRule::goal(Object& t) {
    // Covers a target that could not be resolved in awake().
    if (relative && !haveBase_) captureBase(t);
    Pose p;
    // The offset is multiplied on the right, so it turns about the axes of the base rotation.
    if (property == AnimProperty::LocalEulerAngles) p.q = relative ? base_.q * quatFromEuler(value) : quatFromEuler(value);
    else p.v = relative ? base_.v + value : value;
    return p;
}

AnimRule::Pose AnimRule::mix(AnimProperty prop, const Pose& a, const Pose& b, float s) {
    Pose p;
    if (prop == AnimProperty::LocalEulerAngles) p.q = glm::slerp(a.q, b.q, s);
    else p.v = a.v + (b.v - a.v) * s;
    return p;
}

// The smooth curve starts and ends at zero speed: 0.25 gives 0.15625 and 0.5 stays 0.5.
float AnimRule::shaped(float s) const { return ease == AnimEase::Smooth ? s * s * (3 - 2 * s) : s; }

bool AnimRule::sameChannel(const AnimRule& o) const {
    return property == o.property && targetObject() == o.targetObject();
}

void AnimRule::flagChanged(bool on) {
    Object* t = targetObject();
    if (!t) {
        log::error("{}: AnimRule \"{}\": its target is gone", object().path(), flag);
        return;
    }
    if (on != when) {
        // Only a loop reacts to its flag letting go: it heads back to where it started.
        if (!loop || phase_ != Phase::Looping) return;
        const float progress = span_ > 0 ? elapsed_ / span_ : 1.f;
        // The way back takes time in proportion to the distance. With a duration of 2 s, 0.5 s
        // into an outward leg gives a 0.5 s return; 0.5 s into an inward leg gives 1.5 s.
        const float away = outward_ ? progress : 1 - progress;  // fraction of the way out
        // The old start becomes the goal before from_ is overwritten with the current pose.
        to_ = from_;
        from_ = read(*t);
        span_ = duration * away;
        elapsed_ = 0;
        phase_ = Phase::Returning;
        return;
    }
    elapsed_ = 0;
    span_ = duration;
    from_ = read(*t);
    // The active state is reduced to 0 or 1 and bypasses goal(), so relative has no effect on it.
    to_ = property == AnimProperty::Active ? Pose{Vec3(value.x != 0 ? 1.f : 0.f, 0, 0)} : goal(*t);
    outward_ = true;
    phase_ = loop ? Phase::Looping : Phase::Moving;
    // A jump is written at once and ends here, so update() never fires its event.
    if (span_ <= 0) {
        write(*t, to_);
        phase_ = Phase::Idle;
    }
}

void AnimRule::update() {
    if (phase_ == Phase::Idle) return;
    Animator* a = object().getComponent<Animator>();
    // A disabled animator freezes the motion; elapsed_ is kept and it resumes from there.
    if (!a || !a->isActiveAndEnabled()) return;
    Object* t = targetObject();
    if (!t) {
        halt();
        return;
    }
    const float before = elapsed_;
    elapsed_ += world().time().deltaTime * a->speed;
    if (!event.empty() && span_ > 0) {
        // Event points sit at eventAt of every leg; count those passed in this frame.
        const float at = eventAt * span_;
        long long passes = 0;
        // Counts how many event points lie between the two clock values, even across several legs.
        // With a span of 1 and eventAt 0.5, going from 0.4 to 1.6 gives 1 - (-1) = 2.
        if (phase_ == Phase::Looping) passes = static_cast<long long>(std::floor((elapsed_ - at) / span_)) - static_cast<long long>(std::floor((before - at) / span_));
        else passes = (before <= at && at < elapsed_) || (at >= span_ && before < span_ && elapsed_ >= span_) ? 1 : 0;
        // At most 8 calls are made per frame, which bounds the work after a long frame.
        for (long long i = 0; i < passes && i < 8; ++i) fireEvent();
    }
    if (phase_ == Phase::Looping) {
        if (elapsed_ >= span_) {
            const float legs = std::floor(elapsed_ / span_);
            elapsed_ -= legs * span_;
            // An odd number of finished legs reverses the direction, an even one keeps it: 2.3
            // legs leave the direction as it was, 0.3 into a new leg.
            if (static_cast<long long>(legs) % 2 == 1) outward_ = !outward_;
        }
        const float s = shaped(elapsed_ / span_);
        write(*t, outward_ ? mix(property, from_, to_, s) : mix(property, to_, from_, s));
        return;
    }
    const float s = span_ > 0 ? std::min(elapsed_ / span_, 1.f) : 1.f;
    if (property == AnimProperty::Active) {
        // An active state cannot be blended, so it switches only when the time is up.
        if (s >= 1) write(*t, to_);
    } else {
        write(*t, mix(property, from_, to_, shaped(s)));
    }
    if (s >= 1) halt();
}

}  // namespace ds
