#include "platform/vehicle/ai_driver.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/rigidbody.hpp"

namespace ds {

void AIDriver::describe(ClassInfo<AIDriver>& c) {
    c.inherits<Behaviour>()
        .field("route", &AIDriver::route)
        .field("speed", &AIDriver::speed)
        .field("acceleration", &AIDriver::acceleration)
        .field("turnRate", &AIDriver::turnRate)
        .field("reachDistance", &AIDriver::reachDistance)
        .field("loop", &AIDriver::loop)
        .method("Restart", &AIDriver::Restart);
}
DS_REGISTER(AIDriver)

void AIDriver::Restart() {
    index_ = 0;
    arrived_ = false;
}

void AIDriver::onEnable() { reported_ = false; }

void AIDriver::fixedUpdate() {
    auto* rb = object().getComponent<Rigidbody>();
    const bool anyLeft = std::any_of(route.begin(), route.end(), [](const Handle<Object>& h) { return bool(h); });
    if (!rb || !anyLeft) {
        if (!reported_)
            log::error("{}: AIDriver {}; the car stays", object().path(),
                       !rb ? "needs a Rigidbody on the same object" : "has a route with no way-points");
        reported_ = true;
        return;
    }
    if (rb->isKinematic()) {  // frozen by the game
        commanded_ = 0;
        return;
    }

    const float dt = Time::fixedDeltaTime();
    const Transform& t = transform();
    const Vec3 pos = t.position();
    Vec3 fwd = t.forward();
    fwd.y = 0;
    if (glm::length(fwd) < 1e-4f) fwd = Vec3(0, 0, 1);
    fwd = glm::normalize(fwd);

    // The next way-point still there and not yet reached.
    const int n = static_cast<int>(route.size());
    Vec3 to(0);
    for (int tries = 0; !arrived_ && tries <= n; ++tries) {
        if (index_ >= n) {
            if (loop) index_ = 0;
            else {
                arrived_ = true;
                break;
            }
        }
        Object* wp = route[static_cast<std::size_t>(index_)].get();
        if (!wp) {
            ++index_;
            continue;
        }
        to = wp->transform().position() - pos;
        to.y = 0;
        if (glm::length(to) > std::max(0.f, reachDistance)) break;
        ++index_;
    }

    const Vec3 v = rb->velocity();
    const float current = glm::dot(v, fwd);
    float want = 0, yawRate = 0;
    if (!arrived_ && glm::length(to) > 1e-4f) {
        const Vec3 dir = glm::normalize(to);
        // Signed angle from forward to the way-point about +Y (positive turns towards +X).
        const float err = std::atan2(glm::cross(fwd, dir).y, glm::dot(fwd, dir));
        const float maxRate = glm::radians(std::max(0.f, turnRate));
        yawRate = std::clamp(err * 3.f, -maxRate, maxRate);
        // Slow for sharp turns so the car does not circle its way-point.
        want = std::max(0.f, speed) * std::clamp(std::cos(err), 0.25f, 1.f);
    }
    // The speed it means to go, which ground friction would otherwise eat into every step; held
    // close to the real speed so a car that is blocked does not wind up.
    const float step = std::max(0.f, acceleration) * dt;
    commanded_ = std::clamp(commanded_, current - 2.f, current + 2.f);
    commanded_ = commanded_ < want ? std::min(commanded_ + step, want) : std::max(commanded_ - step, want);
    rb->setVelocity(fwd * commanded_ + Vec3(0, v.y, 0));
    const Vec3 w = rb->angularVelocity();
    rb->setAngularVelocity({w.x, yawRate, w.z});
}

}  // namespace ds
