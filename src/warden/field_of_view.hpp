#pragma once
// The people of the Warden levels who walk on the navigation mesh: a suspect who looks for the
// warden in a cone in front of him and runs after him while he can see him (FieldOfView), and a
// follower who walks after someone and stops while the warden stands by him (FollowAi).
#include <vector>

#include "platform/anim/animator.hpp"
#include "platform/nav/nav_agent.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/layers.hpp"

class FieldOfView : public ds::Behaviour {
    DS_CLASS(FieldOfView)

    static constexpr float kRunSpeed = 7;
    static constexpr float kWalkSpeed = 4;
    static constexpr float kSearchDelay = 0.2f;
    static constexpr float kCatchDistance = 2;

    float viewRadius = 10;  // world units
    float viewAngle = 90;   // degrees, the cone's full opening
    ds::LayerMask targetMask;
    ds::LayerMask obstacleMask;
    ds::Handle<ds::NavAgent> nav;
    ds::Handle<ds::Animator> anim;
    std::vector<ds::Handle<ds::Object>> visibleTargets;
    ds::Handle<ds::Object> Target;       // where the agent walks to
    ds::Handle<ds::Collider> colObj;     // the way-point reached last
    ds::Handle<ds::Object> PlayerTarget; // the first target of the last search
    float LostTime = 5;
    bool Lost = false;
    bool detect = false;
    // The suspect's beat: with no target he walks from one of these to the next, pausing at
    // each (they are "WayPoint" volumes, or objects holding one). Empty: he stands.
    std::vector<ds::Handle<ds::Object>> WayPoints;
    int patrolIndex = 0;

    void start() override;
    void update() override;
    void onTriggerEnter(ds::Collider& other) override;

    void FindVisibleTargets();
    void Re_Target();
    void Re_Enable_Col();
    ds::Vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;
    // True while a lost-target wait is running.
    bool waiting() const { return waiting_; }

private:
    ds::Routine FindTargetsWithDelay(float delay);
    ds::Routine LostTarget();
    void setFlag(const char* flag, bool on);
    bool waiting_ = false;
};

class FollowAi : public ds::Behaviour {
    DS_CLASS(FollowAi)

    static constexpr float kFollowSpeed = 0.75f;
    static constexpr float kNearDistance = 2;

    ds::Handle<ds::Object> Target;
    ds::Handle<ds::NavAgent> agent;
    ds::Handle<ds::Animator> anim;

    void start() override;
    void update() override;
    void onTriggerEnter(ds::Collider& other) override;
    void onTriggerExit(ds::Collider& other) override;
};
