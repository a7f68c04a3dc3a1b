// Bodies: poses between the physics and the transforms, the kinematic switch, forces, and what
// bad values do.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics_fixture.hpp"

using namespace ds;
using namespace ds::test;

namespace {
// Checks what passes between Rigidbody, colliders and transforms: poses written back after a step,
// transforms taken up at the next one, the kinematic switch, forces, and refused values. Each test
// builds its own PhysicsFixture, changes objects directly and then calls step(), which runs one
// frame of one fixed step, before reading the result. Tests for bad input set a log mark first, so
// that the lines they look for belong to their own calls. The last test reaches the same fields by
// name through the Registry and needs no step.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Searches only the lines since the last log::mark(), so the mark must be set before the action
// under test.
bool logged(const std::string& part) {
    for (const auto& l : log::linesSinceMark())
        if (l.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(PhysicsBodies, DynamicBodiesWriteTheirPoseBackAndFollowATransformThatIsSet) {
    PhysicsFixture f;
    Object& ball = f.w.createObject("Ball");
    ball.transform().setPosition({0, 10, 0});
    ball.addComponent<SphereCollider>();
    auto* rb = ball.addComponent<Rigidbody>();
    f.step(50);  // one second of free fall
    // The exact fall is 4.905 m. Summing 50 steps with the velocity updated first gives about 5.0
    // m, which the tolerance has to cover.
    EXPECT_NEAR(ball.transform().position().y, 10.f - 0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.1f);
    // Setting the transform moves the body there and keeps its velocity.
    ball.transform().setPosition({5, 20, 0});
    f.step();
    EXPECT_NEAR(ball.transform().position().x, 5.f, 1e-4f);
    // At the kept speed of about 9.8 m/s one step falls 0.2 m. Starting again from rest it would
    // fall only 0.004 m and fail this check.
    EXPECT_NEAR(ball.transform().position().y, 20.f - 0.2f, 0.05f);
    EXPECT_NEAR(rb->position().y, ball.transform().position().y, 1e-4f);
}

TEST(PhysicsBodies, SwitchingAMovingBodyToKinematicFreezesItAndBackLetsItGo) {
    PhysicsFixture f;
    Object& crate = f.dynamicBox("Crate", {0, 0, 0});
    auto* rb = crate.getComponent<Rigidbody>();
    // With gravity off the set velocity alone moves the crate: 4 m/s over 10 steps of 0.02 s gives
    // the 0.8 m expected below.
    rb->setUseGravity(false);
    rb->setVelocity({4, 0, 0});
    rb->setAngularVelocity({0, 2, 0});
    f.step(10);
    const Vec3 at = crate.transform().position();
    const Quat facing = crate.transform().rotation();
    EXPECT_NEAR(at.x, 0.8f, 0.01f);

    rb->setIsKinematic(true);
    // Read before any step, so the switch itself must clear the velocity.
    EXPECT_EQ(rb->velocity(), Vec3(0));
    f.step(25);
    EXPECT_EQ(crate.transform().position(), at);
    // The absolute value is needed because a quaternion and its negative describe the same
    // rotation.
    EXPECT_NEAR(std::abs(glm::dot(crate.transform().rotation(), facing)), 1.f, 1e-6f);
    rb->setVelocity({9, 0, 0});  // no effect on a kinematic body
    // The impulse must not be stored up either: on this mass of 1 it would show as 100 m/s along x
    // once the body is dynamic again.
    rb->addForce({100, 0, 0}, ForceMode::Impulse);
    f.step(5);
    EXPECT_EQ(crate.transform().position(), at);
    // Kinematic: it goes where its transform is put.
    crate.transform().setPosition(at + Vec3(0, 0, 3));
    f.step();
    EXPECT_NEAR(rb->position().z, 3.f, 1e-5f);

    rb->setIsKinematic(false);
    rb->setUseGravity(true);
    // Half a second of free fall is about 1.2 m, well past the limit. The old 4 m/s would carry
    // the crate 2 m along x in that time.
    f.step(25);
    EXPECT_LT(crate.transform().position().y, -0.5f) << "falls again once it is dynamic";
    EXPECT_NEAR(crate.transform().position().x, at.x, 1e-4f) << "with no velocity left from before";
}

TEST(PhysicsBodies, ForceModesChangeTheVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float mass;
        float expectVx;  // after one 0.02 s step of a push of 10 along x
    };
    // The same push of 10 on a mass of 2 gives 0.1, 0.2, 5 and 10 m/s. Force and Impulse divide by
    // the mass, while Force and Acceleration are spread over the step time.
    const Case cases[] = {
        {ForceMode::Force, 2, 10.f / 2 * 0.02f},
        {ForceMode::Acceleration, 2, 10.f * 0.02f},
        {ForceMode::Impulse, 2, 10.f / 2},
        {ForceMode::VelocityChange, 2, 10.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PhysicsFixture f;
        auto* rb = f.dynamicBox("Crate", {0, 0, 0}, Vec3(1), c.mass).getComponent<Rigidbody>();
        rb->setUseGravity(false);
        rb->addForce({10, 0, 0}, c.mode);
        f.step();
        EXPECT_NEAR(rb->velocity().x, c.expectVx, 1e-4f);
        // A second step without a new push; a Force that stayed on would bring the velocity to 0.2
        // here.
        f.step();
        EXPECT_NEAR(rb->velocity().x, c.expectVx, 1e-4f) << "a force lasts one step";
    }
}

TEST(PhysicsBodies, ABodyMadeOfChildCollidersMovesThemTogether) {
    PhysicsFixture f;
    f.box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    Object& cart = f.w.createObject("Cart");
    cart.transform().setPosition({0, 2, 0});
    auto* rb = cart.addComponent<Rigidbody>();
    rb->setMass(10);
    // The parts have colliders but no Rigidbody of their own, so they belong to the body on the
    // cart above them.
    for (float x : {-1.f, 1.f}) {
        Object& part = f.w.createObject("Part", &cart.transform());
        part.transform().setLocalPosition({x, 0, 0});
        part.addComponent<BoxCollider>()->setSize({1, 1, 2});
    }
    f.step(150);
    // The parts are 1 high and centred on the cart's height, so resting on the ground at y = 0
    // puts the cart at 0.5.
    EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.03f) << "both parts rest on the ground";
    EXPECT_NEAR(cart.transform().child(0).position().x, -1.f, 0.02f);
    // Both parts share the cart's body, and the ground has no Rigidbody and adds none.
    EXPECT_EQ(f.physics.bodyCount(), 1u);
    // Without its body the parts stay where they are, as static geometry.
    rb->setEnabled(false);
    f.step(10);
    EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.03f);
    EXPECT_EQ(f.physics.bodyCount(), 0u);
    // The ground and the two parts: losing the body does not take the colliders out of the
    // physics.
    EXPECT_EQ(f.physics.colliderCount(), 3u);
}

TEST(PhysicsBodies, BadShapesAreLoggedAndTakeNoPartUntilFixed) {
    struct Case {
        const char* what;
        // Builds the faulty collider on the given object and returns it; fix later repairs that
        // same collider. The casts inside the fixes rely on each one being paired with its own
        // make.
        std::function<Collider*(Object&)> make;
        std::function<void(Collider&)> fix;
    };
    // The bad mesh names vertex 3 where only 0 to 2 exist. In the last case the box itself is fine
    // and the object's scale flattens it, so the transform is what gets repaired.
    const std::vector<Case> cases = {
        {"zero box", [](Object& o) { auto* c = o.addComponent<BoxCollider>(); c->setSize({0, 1, 1}); return c; },
         [](Collider& c) { static_cast<BoxCollider&>(c).setSize({1, 1, 1}); }},
        {"negative box", [](Object& o) { auto* c = o.addComponent<BoxCollider>(); c->setSize({1, -2, 1}); return c; },
         [](Collider& c) { static_cast<BoxCollider&>(c).setSize({1, 2, 1}); }},
        {"NaN sphere", [](Object& o) { auto* c = o.addComponent<SphereCollider>(); c->setRadius(std::nanf("")); return c; },
         [](Collider& c) { static_cast<SphereCollider&>(c).setRadius(0.5f); }},
        {"negative capsule", [](Object& o) { auto* c = o.addComponent<CapsuleCollider>(); c->setRadius(-1); return c; },
         [](Collider& c) { static_cast<CapsuleCollider&>(c).setRadius(0.3f); }},
        {"empty mesh", [](Object& o) { return o.addComponent<MeshCollider>(); },
         [](Collider& c) { static_cast<MeshCollider&>(c).addBox({0, 0, 0}, {1, 1, 1}); }},
        {"mesh index out of range", [](Object& o) { auto* c = o.addComponent<MeshCollider>(); c->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}); return c; },
         [](Collider& c) { static_cast<MeshCollider&>(c).setMesh({{-2, -2, 0}, {2, -2, 0}, {0, 2, 0}}, {0, 1, 2}); }},
        {"zero scale", [](Object& o) { o.transform().setLocalScale({1, 0, 1}); return o.addComponent<BoxCollider>(); },
         [](Collider& c) { c.transform().setLocalScale({1, 1, 1}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsFixture f;
        log::mark();
        Object& zone = f.w.createObject("Zone");
        Collider* col = c.make(zone);
        col->setIsTrigger(true);
        f.record(zone);
        // No step has run yet, so the fault must be logged as the shape is set up.
        EXPECT_TRUE(logged("Zone:")) << "one line naming the object";
        EXPECT_FALSE(col->inPhysics());
        // Stands at the origin, right where the zone is, so a bad shape that took part would
        // report an enter.
        Object& mover = f.kinematicBox("Mover", {0, 0, 0});
        f.step(2);
        EXPECT_TRUE(f.take().empty()) << "no contact";
        EXPECT_TRUE(finite(mover.transform().position()));
        c.fix(*col);
        f.step(2);
        EXPECT_TRUE(col->inPhysics());
        // Exactly one enter after the repair, although the mover was there all along and two steps
        // have run.
        EXPECT_EQ(f.take(), (std::vector<std::string>{"enter Zone<-Mover"}));
    }
}

TEST(PhysicsBodies, BadBodyValuesAreRefusedAndNothingTurnsNaN) {
    PhysicsFixture f;
    Object& crate = f.dynamicBox("Crate", {0, 0, 0});
    auto* rb = crate.getComponent<Rigidbody>();
    log::mark();
    rb->setMass(0);
    rb->setMass(-3);
    rb->setMass(std::nanf(""));
    // Refused values leave the default mass of 1 in place.
    EXPECT_EQ(rb->mass(), 1.f);
    rb->setVelocity({std::nanf(""), 0, 0});
    rb->addForce({0, INFINITY, 0});
    rb->setDrag(-1);
    // Three masses, the velocity, the force and the drag: one line each.
    EXPECT_EQ(log::linesSinceMark().size(), 6u);
    EXPECT_TRUE(logged("Crate: Rigidbody mass 0 refused"));
    crate.transform().setPosition({std::nanf(""), 0, 0});  // a broken transform is not taken up
    // Steps while the transform is broken, then again after it is repaired, to show that no NaN
    // stays behind in the body.
    f.step(3);
    crate.transform().setPosition({0, 0, 0});
    f.step(3);
    EXPECT_TRUE(finite(rb->velocity()));
    EXPECT_TRUE(finite(rb->position()));
    EXPECT_TRUE(finite(crate.transform().position()));
}

TEST(PhysicsBodies, ColliderFieldsAreReachableByName) {
    PhysicsFixture f;
    Object& o = f.w.createObject("Box");
    auto* c = o.addComponent<BoxCollider>();
    const ClassDesc& d = Registry::get().require("BoxCollider");
    // An empty string from set means the value was accepted.
    EXPECT_EQ(d.field("size").set(*c, Value(Vec3(2, 3, 4))), "");
    EXPECT_EQ(d.field("isTrigger").set(*c, Value(true)), "");
    EXPECT_EQ(c->size(), Vec3(2, 3, 4));
    EXPECT_TRUE(c->isTrigger());
    // Half of the height 3 set by name; the bounds follow without a step.
    EXPECT_NEAR(c->bounds().extents.y, 1.5f, 1e-5f);
    auto* rb = o.addComponent<Rigidbody>();
    const ClassDesc& r = Registry::get().require("Rigidbody");
    EXPECT_EQ(r.field("isKinematic").set(*rb, Value(true)), "");
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(r.field("isKinematic").get(*rb), Value(true));
}
