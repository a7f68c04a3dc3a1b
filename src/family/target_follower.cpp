/*
 * Three entry points share one step, and each runs it only when m_UpdateType selects it, so a rig
 * advances from a single source. The step refreshes the target first, then hands the time to the
 * derived rig's FollowTarget.
 */
#include "family/target_follower.hpp"

#include "platform/core/world.hpp"

void TargetFollower::start() {
    if (m_AutoTargetPlayer) FindAndTargetPlayer();
}

void TargetFollower::FindAndTargetPlayer() {
    // With no tagged object the old target is kept, so FollowTarget must cope with a null or
    // inactive one.
    if (ds::Object* p = world().findWithTag("Player")) SetTarget(p);
}

void TargetFollower::step(float deltaTime) {
    ds::Object* t = m_Target.get();
    if (m_AutoTargetPlayer && (!t || !t->activeInScene())) FindAndTargetPlayer();
    FollowTarget(deltaTime);
}

void TargetFollower::fixedUpdate() {
    if (m_UpdateType == UpdateType::FixedUpdate) step(ds::Time::deltaTime());
}

void TargetFollower::lateUpdate() {
    if (m_UpdateType == UpdateType::LateUpdate) step(ds::Time::deltaTime());
}

void TargetFollower::ManualUpdate() {
    if (m_UpdateType == UpdateType::ManualUpdate) step(ds::Time::deltaTime());
}

void TargetFollower::describe(ds::ClassInfo<TargetFollower>& c) {
    c.inherits<ds::Behaviour>()
        .field("m_Target", &TargetFollower::m_Target)
        .field("m_AutoTargetPlayer", &TargetFollower::m_AutoTargetPlayer)
        .field("m_UpdateType", &TargetFollower::m_UpdateType)
        .method("ManualUpdate", &TargetFollower::ManualUpdate);
}
DS_REGISTER(TargetFollower)
