#pragma once
// One line of an Animator's state table (see animator.hpp).
#include <string>

#include "platform/core/behaviour.hpp"

namespace ds {

class Animator;

enum class AnimProperty { LocalPosition, LocalEulerAngles, LocalScale, Active };
enum class AnimEase { Linear, Smooth };

// Scene files name them: "localPosition", "localEulerAngles", "localScale", "active";
// "linear", "smooth".
template <>
struct ValueTraits<AnimProperty> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, AnimProperty& out);
    static Value to(AnimProperty p);
};
template <>
struct ValueTraits<AnimEase> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, AnimEase& out);
    static Value to(AnimEase e);
};

class AnimRule : public Behaviour {
    DS_CLASS(AnimRule)

    std::string flag;
    bool when = true;        // fires when the flag becomes this
    Handle<Object> target;   // none: the animator's own object
    AnimProperty property = AnimProperty::LocalPosition;
    // The end value. Euler angles in degrees; for "active", x != 0 means active (switched when
    // the duration has passed).
    Vec3 value{0};
    // value is an offset from the target's value when the scene started (rotation: applied after).
    bool relative = false;
    float duration = 0;      // seconds; 0 jumps at once
    // Swing between the start and the end value, `duration` each way, for as long as the flag
    // holds; when it stops holding, go back to the start value.
    bool loop = false;
    AnimEase ease = AnimEase::Linear;
    // An animation event: the method of this name (no argument) is called on every behaviour of
    // the rule's own object that declares it, each time the motion passes `eventAt` (a share of
    // one leg, 0..1): once for a plain move, once per leg of a loop (a footstep on every stride).
    std::string event;
    float eventAt = 0.5f;

    bool moving() const { return phase_ != Phase::Idle; }
    Object* targetObject() const;

    void awake() override;
    void update() override;

private:
    friend class Animator;
    enum class Phase { Idle, Moving, Looping, Returning };
    struct Pose {
        Vec3 v{0};
        Quat q = identityQuat();
    };
    void flagChanged(bool on);  // from the animator
    void halt() { phase_ = Phase::Idle; }
    bool sameChannel(const AnimRule& o) const;
    Pose read(Object& t) const;
    void write(Object& t, const Pose& p) const;
    Pose goal(Object& t);
    void captureBase(Object& t);
    static Pose mix(AnimProperty prop, const Pose& a, const Pose& b, float s);
    float shaped(float s) const;
    void fireEvent();

    Phase phase_ = Phase::Idle;
    Pose from_, to_;
    float elapsed_ = 0;
    float span_ = 0;        // length of the current leg
    bool outward_ = true;   // looping: heading for `to_`
    bool haveBase_ = false;
    Pose base_;
};

}  // namespace ds
