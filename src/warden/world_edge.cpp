/*
 * Gathers the objects that carry a rigidbody when the scene starts, then compares their height
 * with the floor on every physics step. One that is below it goes to putBack, which picks the
 * closest point on the listed roads, moves the object there and stops it. The list is built once,
 * so bodies created later are not watched.
 */
#include "warden/world_edge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.hpp"
#include "platform/physics/rigidbody.hpp"

namespace {
// The walk goes on below an object that has a body, so a body nested under another is listed
// separately.
void collectBodies(ds::Object& o, std::vector<ds::Handle<ds::Object>>& out) {
    if (o.getComponent<ds::Rigidbody>()) out.emplace_back(&o);
    for (ds::Transform* c : o.transform().children()) collectBodies(c->object(), out);
}
}  // namespace

void WorldEdge::start() {
    bodies_.clear();
    for (ds::Object* r : world().roots()) collectBodies(*r, bodies_);
}

void WorldEdge::fixedUpdate() {
    for (auto& h : bodies_) {
        ds::Object* o = h.get();
        // The list outlives the objects in it, so a handle may have come back null by now.
        if (!o || !o->activeInScene()) continue;
        if (o->transform().position().y < floor) putBack(*o);
    }
}

// Distance is measured on the ground plane only, since the height is what went wrong. When two
// roads are equally near, the earlier in the list wins.
void WorldEdge::putBack(ds::Object& o) {
    const ds::Vec3 at = o.transform().position();
    float best = std::numeric_limits<float>::max();
    ds::Vec3 spot{0};
    float yaw = 0;
    const ds::Object* chosen = nullptr;
    for (auto& h : roads) {
        const ds::Object* road = h.get();
        if (!road) continue;
        const ds::Vec3 c = road->transform().position();
        const ds::Vec3 size = road->transform().lossyScale();
        const bool alongX = size.x >= size.z;  // the road runs along its longer side
        // A road 60 long gives 30 - 4 = 26 either side of its centre. One shorter than twice the
        // margin gives 0, its centre; a negative half would hand std::clamp a low bound above its
        // high one, which is undefined.
        const float half = std::max(0.f, (alongX ? size.x : size.z) * 0.5f - endMargin);
        ds::Vec3 p = c;
        if (alongX) p.x = std::clamp(at.x, c.x - half, c.x + half);
        else p.z = std::clamp(at.z, c.z - half, c.z + half);
        const float d = (p.x - at.x) * (p.x - at.x) + (p.z - at.z) * (p.z - at.z);
        if (d >= best) continue;
        best = d;
        spot = p;
        chosen = road;
        // Facing along the road, the way nearer to where the body was heading.
        const ds::Vec3 fwd = o.transform().forward();
        // Yaw 90 faces +x and 0 faces +z, so a body on an x road with forward x of -0.2 is turned
        // to 270.
        yaw = alongX ? (fwd.x >= 0 ? 90.f : 270.f) : (fwd.z >= 0 ? 0.f : 180.f);
    }
    // With no live road in the list the object stays where it is.
    if (!chosen) return;
    spot.y = 0.3f;
    o.transform().setPositionAndRotation(spot, ds::quatFromEuler(ds::Vec3(0, yaw, 0)));
    if (auto* body = o.getComponent<ds::Rigidbody>()) {
        // Without this the body would keep its falling speed and spin after the move.
        body->setVelocity(ds::Vec3{0});
        body->setAngularVelocity(ds::Vec3{0});
    }
    ds::log::info("{} fell below the world: put back on {}", o.path(), chosen->path());
}

void WorldEdge::describe(ds::ClassInfo<WorldEdge>& c) {
    c.field("roads", &WorldEdge::roads).field("floor", &WorldEdge::floor).field("endMargin", &WorldEdge::endMargin);
}
DS_REGISTER(WorldEdge)
