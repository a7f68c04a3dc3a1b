#pragma once
// Base of the camera rigs that follow a target: finds the object tagged "Player" when told to,
// and follows it in each physics step, each frame after every update, or on demand.
#include "platform/core/behaviour.hpp"

enum class UpdateType : int { FixedUpdate = 0, LateUpdate = 1, ManualUpdate = 2 };

template <>
struct ds::ValueTraits<UpdateType> {
    static constexpr ValueKind kind = ValueKind::Int;
    static std::string from(const Value& v, UpdateType& out) {
        auto p = v.as<int>();
        if (!p || *p < 0 || *p > 2) return "expected 0 (physics step), 1 (after updates) or 2 (manual)";
        out = static_cast<UpdateType>(*p);
        return "";
    }
    static Value to(UpdateType t) { return static_cast<int>(t); }
};

class TargetFollower : public ds::Behaviour {
    DS_CLASS(TargetFollower)

    ds::Handle<ds::Object> m_Target;
    bool m_AutoTargetPlayer = true;
    UpdateType m_UpdateType = UpdateType::FixedUpdate;

    virtual void FollowTarget(float deltaTime) = 0;
    virtual void SetTarget(ds::Object* newTarget) { m_Target = newTarget; }
    void ManualUpdate();
    ds::Object* Target() const { return m_Target.get(); }

    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;

protected:
    void FindAndTargetPlayer();
    // Re-targets when the target is gone or inactive, then follows.
    void step(float deltaTime);
};
