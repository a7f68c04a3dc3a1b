// A step brings only the colliders whose transforms changed up to date. After every kind of
// change, a sync that compares every collider's pose must find nothing left to do, and each
// collider must sit where its transform is, on its object's layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/physics/detail/test_switches.hpp"
#include "platform/physics/physics_fixture.hpp"

using namespace ds;
using namespace ds::test;

namespace {

// Holds a still box, sphere and capsule, triggers, a kinematic body and parented colliders, so
// that each row of the test's table has an object to change. Door and Rider are never moved by
// name: they move only when Hinge or Lift does, which shows whether a parent's change reaches the
// colliders below it.
struct SyncScene : PhysicsFixture {
    Object* hinge = nullptr;
    SyncScene() {
        box("Wall", {0, 0, 0}, {4, 2, 0.5f});
        hinge = &w.createObject("Hinge");
        hinge->transform().setPosition({6, 0, 0});
        Object& door = box("Door", {7, 0, 0}, {2, 2, 0.2f});
        door.transform().setParent(&hinge->transform());
        Object& sign = w.createObject("Sign");
        sign.transform().setPosition({-6, 0, 0});
        sign.addComponent<SphereCollider>();
        box("Zone", {0, 0, 6}, {2, 2, 2}, true);
        Object& lift = kinematicBox("Lift", {0, 0, -6});
        Object& rider = box("Rider", {0, 1.5f, -6}, {1, 1, 1}, true);
        rider.transform().setParent(&lift.transform());
        Object& post = w.createObject("Post");
        post.transform().setPosition({-6, 0, 6});
        post.addComponent<CapsuleCollider>();
        box("Stone", {6, 0, 6}, {1, 1, 1});
        box("Ghost", {-6, 0, -6}, {1, 1, 1});
        box("Temp", {10, 0, 0}, {1, 1, 1});
        Object& twin = box("Twin", {-10, 0, 0}, {1, 1, 1});
        twin.addComponent<SphereCollider>()->setCenter({0, 2, 0});
        box("Kid", {10, 0, 10}, {1, 1, 1});
        box("Same", {-10, 0, 10}, {1, 1, 1});
        // Brings the starting poses into the physics, so the first row, which changes nothing,
        // begins from a settled scene.
        step();
    }
    // The name must belong to an object still in the world, as the result of the lookup is
    // dereferenced unchecked. Temp can't be asked for after the row that destroys it.
    Object& at(const char* name) { return *w.find(name); }

    // Where the physics has each collider, and whether a ray on its layer alone finds it.
    std::string snapshot() {
        std::string out;
        for (Collider* c : w.components<Collider>()) {
            if (!c->inPhysics()) continue;
            const Bounds b = c->bounds();
            bool found = false;
            // The ray starts 50 above the collider's centre and runs 100 down. The mask holds just
            // the object's own layer, so layer 5 gives 1 << 5 = 32, and a collider still filed
            // under its old layer is missed. All hits are searched because Twin's sphere sits 2
            // above its box and would otherwise hide it.
            for (const auto& h : physics.raycastAll(b.center + Vec3(0, 50, 0), {0, -1, 0}, 100, LayerMask(1u << c->object().layer()), true))
                found = found || h.collider == c;
            out += fmt::format("{}/{} ({:.4f} {:.4f} {:.4f}) ({:.4f} {:.4f} {:.4f}) {} layer {}\n", c->object().name(), c->className(),
                               b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z, found ? "found" : "missed",
                               detail::layerInPhysics(*c) == c->object().layer() ? "right" : "wrong");
            // Lift's own box, a solid collider on a body, skips this check, while its trigger
            // Rider takes it. The comparison works because the bounds of a box, sphere or capsule
            // are centred on the shape's centre, however it is turned.
            if (!c->attachedRigidbody() || c->isTrigger()) {
                const Vec3 want = c->transform().transformPoint(c->center());
                EXPECT_NEAR(glm::length(b.center - want), 0.f, 1e-4f) << c->object().name() << " is not where its transform is";
            }
        }
        return out;
    }
};

}  // namespace

TEST(PhysicsTransformSync, OnlyWhatMovedIsSyncedAndNothingIsMissed) {
    SyncScene s;
    struct Change {
        const char* what;
        std::function<void(SyncScene&)> apply;
    };
    // The rows share one scene and build on each other, so their order matters: Kid hangs under
    // the hinge from its row on, and the last row moves it both directly and through the hinge.
    const Change changes[] = {
        {"nothing", [](SyncScene&) {}},
        {"a parent without a collider turns", [](SyncScene& s) { s.hinge->transform().setRotation(quatFromEuler({0, 40, 0})); }},
        {"a collider moves", [](SyncScene& s) { s.at("Sign").transform().setPosition({-6, 1, 1}); }},
        {"a trigger moves", [](SyncScene& s) { s.at("Zone").transform().translate({0.5f, 0, 0}); }},
        {"a kinematic body carries its trigger", [](SyncScene& s) { s.at("Lift").transform().translate({0, 1, 0}); }},
        {"a collider is scaled", [](SyncScene& s) { s.at("Post").transform().setLocalScale({2, 3, 2}); }},
        {"an object changes layer", [](SyncScene& s) { s.at("Stone").setLayer(5); }},
        {"a collider moves while switched off and comes back",
         [](SyncScene& s) {
             Object& g = s.at("Ghost");
             g.setActive(false);
             g.transform().setPosition({-6, 2, -7});
             g.setActive(true);
         }},
        {"a collider moves and is destroyed",
         [](SyncScene& s) {
             // Moved and destroyed with no step between, so the step that follows must cope with a
             // changed collider that no longer exists.
             Object& t = s.at("Temp");
             t.transform().setPosition({10, 3, 0});
             s.w.destroyImmediate(t);
         }},
        {"an object with two colliders moves", [](SyncScene& s) { s.at("Twin").transform().setPosition({-10, 1, 1}); }},
        {"a collider is put under a parent that then moves",
         [](SyncScene& s) {
             s.at("Kid").transform().setParent(&s.hinge->transform());
             s.hinge->transform().translate({0, 0, 1});
         }},
        {"a collider moves and back again",
         [](SyncScene& s) {
             // The pose is read halfway, at y = 5, before the object returns to y = 0. The step
             // then has to end with the pose the physics already had.
             Transform& t = s.at("Same").transform();
             t.setPosition({-10, 5, 10});
             (void)t.localToWorld();
             t.setPosition({-10, 0, 10});
         }},
        {"everything moves once more",
         [](SyncScene& s) {
             for (const char* n : {"Sign", "Zone", "Lift", "Post", "Stone", "Ghost", "Twin", "Kid", "Same", "Wall"})
                 s.at(n).transform().translate({0.25f, 0, 0.25f});
             s.hinge->transform().rotate({0, 15, 0});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(s);
        s.step();
        const std::string moved = s.snapshot();
        // The first snapshot must be taken before this full comparison, which would otherwise
        // repair whatever the ordinary step missed and hide it.
        detail::setFullTransformSync(s.physics, true);
        s.physics.syncTransforms();
        const std::string full = s.snapshot();
        // Switched back so that the next row's step again syncs only what changed.
        detail::setFullTransformSync(s.physics, false);
        EXPECT_EQ(moved, full);
        EXPECT_EQ(moved.find("missed"), std::string::npos) << moved;
        EXPECT_EQ(moved.find("wrong"), std::string::npos) << moved;
    }
}
