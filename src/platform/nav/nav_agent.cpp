/*
 * Keeps what game code asks of an agent (speed, stop, destination) in the component and passes it
 * to the navigation system's crowd through `proxy_`. The system sets `proxy_` on enable and clears
 * it on disable, so calls that need the crowd test it first. Speed and stop are only stored here:
 * the next fixed step compares them with the values last applied and hands on the difference.
 */
#include "platform/nav/nav_agent.hpp"

#include <cmath>

#include "platform/core/log.hpp"
#include "platform/nav/detail/detour_world.hpp"

namespace ds {

void NavAgent::describe(ClassInfo<NavAgent>& c) {
    c.inherits<Behaviour>()
        .property("speed", &NavAgent::speed, &NavAgent::setSpeed)
        .field("angularSpeed", &NavAgent::angularSpeed)
        .field("acceleration", &NavAgent::acceleration)
        .field("stoppingDistance", &NavAgent::stoppingDistance)
        .field("radius", &NavAgent::radius)
        .field("height", &NavAgent::height)
        .field("updateRotation", &NavAgent::updateRotation)
        .property("isStopped", &NavAgent::isStopped, &NavAgent::setIsStopped)
        .method("SetDestination", &NavAgent::SetDestinationObject)
        .method("ResetPath", &NavAgent::resetPath);
}
DS_REGISTER(NavAgent)

void NavAgent::onEnable() {
    if (auto* n = NavMeshSystem::of(world())) n->impl().addAgent(*this);
}

void NavAgent::onDisable() {
    if (auto* n = NavMeshSystem::of(world())) n->impl().removeAgent(*this);
}

void NavAgent::setSpeed(float s) {
    // The negated test also refuses NaN, for which every comparison is false.
    if (!(s >= 0) || !std::isfinite(s)) {
        log::error("{}: NavAgent speed {} refused: it must be 0 or more", object().path(), s);
        return;
    }
    speed_ = s;
}

void NavAgent::setIsStopped(bool on) { stopped_ = on; }

bool NavAgent::setDestination(Vec3 target) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        log::error("{}: NavAgent destination refused: it must be a finite point", object().path());
        return false;
    }
    // Stored before the proxy test, so a destination given while disabled is taken up by
    // addAgent() or the next mesh build.
    destination_ = target;
    hasDestination_ = true;
    if (!proxy_) return false;
    return NavMeshSystem::of(world())->impl().setDestination(*proxy_, target);
}

void NavAgent::SetDestinationObject(Object* target) {
    if (!target) {
        log::error("{}: NavAgent.SetDestination needs an object", object().path());
        return;
    }
    setDestination(target->transform().position());
}

void NavAgent::resetPath() {
    hasDestination_ = false;
    pending_ = false;
    remaining_ = std::numeric_limits<float>::infinity();
    if (!proxy_) return;
    auto& im = NavMeshSystem::of(world())->impl();
    proxy_->wantsTarget = false;
    // NaN means nothing is asked; otherwise requestTarget() would skip a new target within 0.1 of
    // the old one.
    proxy_->requested = Vec3(std::numeric_limits<float>::quiet_NaN());
    if (im.crowd && proxy_->idx >= 0) im.crowd->resetMoveTarget(proxy_->idx);
}

bool NavAgent::isOnNavMesh() const { return proxy_ && proxy_->idx >= 0; }

bool NavAgent::warp(Vec3 p) {
    if (!proxy_) return false;
    auto& im = NavMeshSystem::of(world())->impl();
    Vec3 at;
    if (!im.nearest(p, height, at)) return false;
    transform().setPosition(at);
    // `written` must match the transform, or the next step would take this move for someone
    // else's.
    return im.place(*proxy_, at) && (proxy_->written = transform().position(), true);
}

}  // namespace ds
