#include "warden/field_of_view.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/physics/physics_world.hpp"
#include "warden/refs.hpp"

using warden::controller;

namespace {

// The angle between two directions in degrees, 0..180.
float angleBetween(ds::Vec3 a, ds::Vec3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    // A zero vector has no direction; returning 0 avoids dividing by zero.
    if (la <= 0 || lb <= 0) return 0;
    // Rounding can push the cosine slightly past 1, for which acos gives NaN.
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f);
    return std::acos(c) * 57.29578f;
}

// Forwards a destination to an agent; a goal that has not moved is not looked up on the mesh again.
void walkTo(ds::NavAgent& agent, ds::Vec3 goal) {
    // Compared with the agent's stored destination, not last frame's goal, so slow drift adds up:
    // a goal creeping 0.03 a frame is skipped once, then passed on at 0.06.
    if (agent.hasDestination() && glm::distance(agent.destination(), goal) < 0.05f) return;
    agent.setDestination(goal);
}

}  // namespace

// --- FieldOfView ---------------------------------------------------------------------------------

void FieldOfView::start() {
    nav = object().getComponent<ds::NavAgent>();
    anim = object().getComponent<ds::Animator>();
    // A suspect with a beat sets off along it; one without stands until he sees someone.
    if (!WayPoints.empty() && !Target && nav) {
        nav->setSpeed(kWalkSpeed);
        setFlag("Walk", true);
    }
    startRoutine(FindTargetsWithDelay(kSearchDelay));
}

void FieldOfView::setFlag(const char* flag, bool on) {
    if (anim) anim->setBool(flag, on);
}

void FieldOfView::update() {
    if (!nav) return;
    // Tested first, so a chase overrides both the beat and the wait.
    if (Target) {
        walkTo(*nav, Target->transform().position());
        return;
    }
    if (WayPoints.empty() || waiting_) {
        // Nowhere to go, or looking about after losing the target: he stands.
        setFlag("Run", false);
        setFlag("Walk", false);
        nav->setSpeed(0);
        return;
    }
    // On his beat; the speed is what the way-points and the end of a wait left it at.
    patrolIndex = std::clamp(patrolIndex, 0, static_cast<int>(WayPoints.size()) - 1);
    // An empty entry in the list gives no new order, so the agent keeps the destination it had.
    if (ds::Object* p = WayPoints[static_cast<std::size_t>(patrolIndex)].get()) walkTo(*nav, p->transform().position());
}

ds::Routine FieldOfView::FindTargetsWithDelay(float delay) {
    for (;;) {
        // Waits before searching, so the first search comes one delay after start.
        co_await ds::seconds(delay);
        FindVisibleTargets();
    }
}

// A target counts when it is within the radius, inside the cone and not hidden by an obstacle.
// viewAngle is the full width of the cone: 90 sees 45 degrees to either side of forward.
void FieldOfView::FindVisibleTargets() {
    visibleTargets.clear();
    const ds::Vec3 here = transform().position();
    const ds::Vec3 forward = transform().forward();
    for (ds::Collider* c : ds::Physics::overlapSphere(here, viewRadius, targetMask)) {
        ds::Object& target = c->object();
        const ds::Vec3 v = target.transform().position() - here;
        const float distance = glm::length(v);
        // A target exactly at this position has no direction to test and would divide by zero.
        if (distance <= 0) continue;
        const ds::Vec3 u = v / distance;
        // The ray stops at the target's distance, so obstacles behind it do not hide it.
        if (angleBetween(forward, u) < viewAngle * 0.5f && !ds::Physics::raycast(here, u, distance, obstacleMask))
            visibleTargets.push_back(&target);
    }
    // The first in the order the overlap query returned, which need not be the nearest.
    PlayerTarget = visibleTargets.empty() ? nullptr : visibleTargets.front().get();
    if (PlayerTarget) {
        detect = true;
        setFlag("Run", true);
        if (nav) nav->setSpeed(kRunSpeed);
        Target = PlayerTarget.get();
        if (glm::distance(here, Target->transform().position()) <= kCatchDistance) ds::log::info("Pkrloo");
    } else if (detect) {
        // Clearing detect makes this branch run once per loss instead of on every empty search.
        Target.reset();
        detect = false;
        if (!Lost) startRoutine(LostTarget());
    }
}

ds::Routine FieldOfView::LostTarget() {
    Lost = true;
    waiting_ = true;
    co_await ds::seconds(LostTime);
    waiting_ = false;
    // The wait is over either way: still chasing someone seen during it, his next loss waits
    // again (left set, no later loss would start a wait and he would run his beat for ever).
    const bool backToBeat = Lost && !detect;
    Lost = false;
    if (backToBeat) {
        PlayerTarget.reset();
        setFlag("Run", false);
        setFlag("Walk", true);
        if (nav) nav->setSpeed(kWalkSpeed);
    }
}

void FieldOfView::onTriggerEnter(ds::Collider& other) {
    ds::Object& zone = other.object();
    if (zone.name() != "WayPoint") return;
    colObj = &other;
    if (auto* box = zone.getComponent<ds::BoxCollider>()) box->setEnabled(false);
    TrafficGameManager& gm = controller();
    // Counts up and wraps on the shared manager: with MaxWayPoints at 4 it goes 0, 1, 2, 3, 0. It
    // is separate from patrolIndex, which steers this suspect.
    gm.wayPointCount = gm.wayPointCount < gm.MaxWayPoints - 1 ? gm.wayPointCount + 1 : 0;
    if (nav) nav->setSpeed(0);
    setFlag("Walk", false);
    // The next stop of his beat, when this was the one he was walking to.
    if (!WayPoints.empty()) {
        const auto i = static_cast<std::size_t>(std::clamp(patrolIndex, 0, static_cast<int>(WayPoints.size()) - 1));
        ds::Object* goal = WayPoints[i].get();
        // The trigger may sit on a child of the listed way-point. Touching some other way-point
        // leaves the index alone; after the last of three, (2 + 1) % 3 returns to 0.
        if (goal && (goal == &zone || zone.transform().isChildOf(goal->transform())))
            patrolIndex = static_cast<int>((i + 1) % WayPoints.size());
    }
    invoke(&FieldOfView::Re_Target, 2.5f);
    // Two seconds after he sets off again, giving him time to walk clear before the box can
    // trigger once more.
    invoke(&FieldOfView::Re_Enable_Col, 4.5f);
}

void FieldOfView::Re_Target() {
    if (nav) nav->setSpeed(kWalkSpeed);
    setFlag("Walk", true);
}

void FieldOfView::Re_Enable_Col() {
    if (!colObj) return;
    if (auto* box = colObj->object().getComponent<ds::BoxCollider>()) box->setEnabled(true);
}

// Gives a unit vector on the ground plane, measured from +z toward +x: 0 gives (0, 0, 1) and 90
// gives (1, 0, 0). A local angle has the suspect's yaw added first.
ds::Vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegrees += transform().eulerAngles().y;
    const float a = angleInDegrees * 0.017453292f;
    return {std::sin(a), 0, std::cos(a)};
}

void FieldOfView::describe(ds::ClassInfo<FieldOfView>& c) {
    c.field("viewRadius", &FieldOfView::viewRadius)
        .field("viewAngle", &FieldOfView::viewAngle)
        .field("targetMask", &FieldOfView::targetMask)
        .field("obstacleMask", &FieldOfView::obstacleMask)
        .field("Target", &FieldOfView::Target)
        .field("LostTime", &FieldOfView::LostTime)
        .field("Lost", &FieldOfView::Lost)
        .field("detect", &FieldOfView::detect)
        .field("WayPoints", &FieldOfView::WayPoints)
        .field("patrolIndex", &FieldOfView::patrolIndex)
        .method("FindVisibleTargets", &FieldOfView::FindVisibleTargets)
        .method("Re_Target", &FieldOfView::Re_Target)
        .method("Re_Enable_Col", &FieldOfView::Re_Enable_Col);
}
DS_REGISTER(FieldOfView)

// --- FollowAi ------------------------------------------------------------------------------------

void FollowAi::start() {
    agent = object().getComponent<ds::NavAgent>();
    anim = object().getComponent<ds::Animator>();
}

void FollowAi::update() {
    if (!Target) return;
    const ds::Vec3 goal = Target->transform().position();
    if (agent) walkTo(*agent, goal);
    // Chosen from straight-line distance, independently of the agent's speed.
    if (anim) anim->setBool("Walk", glm::distance(transform().position(), goal) > kNearDistance);
}

void FollowAi::onTriggerEnter(ds::Collider& other) {
    // Just the speed drops; update keeps refreshing the destination, so restoring the speed on
    // exit resumes the pursuit at once.
    if (other.object().compareTag("Player") && agent) agent->setSpeed(0);
}

void FollowAi::onTriggerExit(ds::Collider& other) {
    if (other.object().compareTag("Player") && agent) agent->setSpeed(kFollowSpeed);
}

void FollowAi::describe(ds::ClassInfo<FollowAi>& c) { c.field("Target", &FollowAi::Target); }
DS_REGISTER(FollowAi)
