// Trigger and collision reports: sequences through volumes, colliders that go away, fast bodies,
// both sides of a contact, handler failures and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/physics/physics_fixture.hpp"

using namespace ds;
using namespace ds::test;
using Lines = std::vector<std::string>;

namespace {

// Moves the object along x in steps of `dx`, one physics step each, until it reaches `toX`.
void walk(PhysicsFixture& f, Object& o, float toX, float dx) {
    Transform& t = o.transform();
    while ((dx > 0 && t.position().x < toX) || (dx < 0 && t.position().x > toX)) {
        t.setPosition(t.position() + Vec3(dx, 0, 0));
        f.step();
    }
}

}  // namespace

TEST(PhysicsTriggers, OverlappingVolumesGiveEnterEnterLeaveWhileStillInside) {
    PhysicsFixture f;
    Object& a = f.box("A", {0, 0, 0}, {10, 10, 10}, true);  // x in -5..5
    Object& b = f.box("B", {2, 0, 0}, {2, 2, 2}, true);     // x in 1..3
    Object& mover = f.kinematicBox("Mover", {-10, 0, 0});
    f.record(a);
    f.record(b);
    f.record(mover);
    f.step();
    EXPECT_TRUE(f.take().empty());

    walk(f, mover, -5.5f, 0.5f);  // touching A's face is not inside it
    EXPECT_TRUE(f.take().empty());
    walk(f, mover, 4.f, 0.5f);
    EXPECT_EQ(f.take(), (Lines{"enter A<-Mover", "enter Mover<-A", "enter B<-Mover", "enter Mover<-B", "leave B<-Mover",
                               "leave Mover<-B"}));
    f.step(10);  // standing still inside A reports nothing more
    EXPECT_TRUE(f.take().empty());
    walk(f, mover, 6.f, 0.5f);
    EXPECT_EQ(f.take(), (Lines{"leave A<-Mover", "leave Mover<-A"}));
}

TEST(PhysicsTriggers, AColliderThatGoesAwayLeavesItsVolumesSilentlyAndComesBackWithAFreshEnter) {
    struct Case {
        const char* how;
        std::function<void(Object&)> away, back;
    };
    const std::vector<Case> cases = {
        {"collider disabled", [](Object& o) { o.getComponent<BoxCollider>()->setEnabled(false); },
         [](Object& o) { o.getComponent<BoxCollider>()->setEnabled(true); }},
        {"object deactivated", [](Object& o) { o.setActive(false); }, [](Object& o) { o.setActive(true); }},
        {"parent deactivated", [](Object& o) { o.transform().parent()->object().setActive(false); },
         [](Object& o) { o.transform().parent()->object().setActive(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        PhysicsFixture f;
        Object& a = f.box("A", {0, 0, 0}, {4, 4, 4}, true);
        Object& b = f.box("B", {1, 0, 0}, {4, 4, 4}, true);
        Object& holder = f.w.createObject("Holder");
        Object& mover = f.kinematicBox("Mover", {0.5f, 0, 0});
        mover.transform().setParent(&holder.transform());
        f.record(a);
        f.record(b);
        f.record(mover);
        f.step();
        EXPECT_EQ(f.take().size(), 4u);
        EXPECT_EQ(f.physics.contactPairCount(), 2u);

        c.away(mover);
        EXPECT_EQ(f.physics.contactPairCount(), 0u);
        f.step(3);
        EXPECT_TRUE(f.take().empty()) << "no leave for either side";
        c.back(mover);
        f.step();
        Lines again = f.take();
        std::sort(again.begin(), again.end());  // both in one step, in the physics' own order
        EXPECT_EQ(again, (Lines{"enter A<-Mover", "enter B<-Mover", "enter Mover<-A", "enter Mover<-B"}));
    }
}

TEST(PhysicsTriggers, DestroyedInsideAVolumeNothingMoreIsReported) {
    PhysicsFixture f;
    Object& a = f.box("A", {0, 0, 0}, {4, 4, 4}, true);
    Object& mover = f.kinematicBox("Mover", {0, 0, 0});
    f.record(a);
    f.record(mover);
    f.step();
    EXPECT_EQ(f.take().size(), 2u);
    f.w.destroy(mover);
    f.step(3);
    EXPECT_TRUE(f.take().empty());
    EXPECT_EQ(f.physics.contactPairCount(), 0u);
    EXPECT_EQ(f.physics.colliderCount(), 1u);
}

// A handler that switches its own object off: the reports of the same step that are still to come
// for that object are dropped, nothing runs twice and nothing is left dangling.
TEST(PhysicsTriggers, DeactivatedByItsOwnEnterHandlerTheRestOfTheStepIsDropped) {
    struct Vanish : Behaviour {
        int enters = 0;
        void onTriggerEnter(Collider&) override {
            ++enters;
            object().setActive(false);
        }
    };
    PhysicsFixture f;
    Object& a = f.box("A", {0, 0, 0}, {4, 4, 4}, true);
    Object& b = f.box("B", {1, 0, 0}, {4, 4, 4}, true);
    f.record(a);
    f.record(b);
    Object& mover = f.kinematicBox("Mover", {0.5f, 0, 0});
    auto* v = mover.addComponent<Vanish>();
    f.step(3);
    EXPECT_EQ(v->enters, 1);
    // The first volume heard the enter before the mover's own handler ran; the second never did.
    const Lines got = f.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == "enter A<-Mover" || got[0] == "enter B<-Mover") << got[0];
    EXPECT_EQ(f.physics.contactPairCount(), 0u);
}

// The volume's side hears first; when its handler switches the volume off (a way-point that is
// used once), the body's side of that report is dropped and nothing touches the freed volume.
TEST(PhysicsTriggers, AVolumeSwitchedOffByItsOwnEnterHandlerIsNotReportedToTheBody) {
    struct OnceOnly : Behaviour {
        int enters = 0;
        void onTriggerEnter(Collider&) override {
            ++enters;
            object().setActive(false);
        }
    };
    PhysicsFixture f;
    Object& point = f.box("Point", {0, 0, 0}, {4, 4, 4}, true);
    auto* once = point.addComponent<OnceOnly>();
    Object& truck = f.kinematicBox("Truck", {0.5f, 0, 0});
    f.record(truck);
    f.step(3);
    EXPECT_EQ(once->enters, 1);
    EXPECT_TRUE(f.take().empty());
    EXPECT_EQ(f.physics.contactPairCount(), 0u);
}

// The volume's handler switches off what entered it (a zone that hides the car driven into it):
// the visitor's own report of that enter is dropped, and nothing reads the collider that went.
TEST(PhysicsTriggers, AVolumeThatSwitchesOffItsVisitorDropsTheVisitorsReport) {
    struct HideVisitor : Behaviour {
        int enters = 0;
        void onTriggerEnter(Collider& other) override {
            ++enters;
            other.object().setActive(false);
        }
    };
    PhysicsFixture f;
    Object& zone = f.box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto* hide = zone.addComponent<HideVisitor>();
    Object& mover = f.kinematicBox("Mover", {0.5f, 0, 0});
    f.record(mover);
    f.step(3);
    EXPECT_EQ(hide->enters, 1);
    EXPECT_FALSE(mover.activeSelf());
    EXPECT_TRUE(f.take().empty());
    EXPECT_EQ(f.physics.contactPairCount(), 0u);
}

TEST(PhysicsTriggers, AFastBodyThroughAVolumeGivesExactlyOneEnterAndOneLeave) {
    // Kinematic: 1.5 m a step through a 2 m volume (inside for one step only).
    {
        PhysicsFixture f;
        f.record(f.box("Gate", {0, 0, 0}, {2, 2, 2}, true));
        Object& mover = f.kinematicBox("Bolt", {-6, 0, 0}, {0.5f, 0.5f, 0.5f});
        walk(f, mover, 6.f, 1.5f);
        EXPECT_EQ(f.take(), (Lines{"enter Gate<-Bolt", "leave Gate<-Bolt"}));
    }
    // Dynamic and continuous: 300 m/s (6 m a step) through a 0.2 m thin volume, never inside it
    // at the end of any step.
    {
        PhysicsFixture f;
        f.record(f.box("Gate", {0, 0, 0}, {0.2f, 4, 4}, true));
        Object& bolt = f.dynamicBox("Bolt", {-20, 0, 0}, {0.3f, 0.3f, 0.3f});
        auto* rb = bolt.getComponent<Rigidbody>();
        rb->setUseGravity(false);
        rb->setContinuous(true);
        rb->setVelocity({300, 0, 0});
        f.step(10);
        EXPECT_GT(bolt.transform().position().x, 20.f);
        EXPECT_EQ(f.take(), (Lines{"enter Gate<-Bolt", "leave Gate<-Bolt"}));
    }
}

TEST(PhysicsTriggers, ACollisionReachesBothObjectsOnceWithTheContact) {
    PhysicsFixture f;
    Object& ground = f.box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Object& crate = f.dynamicBox("Crate", {0, 2, 0});
    auto& gl = f.record(ground);
    auto& cl = f.record(crate);
    f.step(120);  // falls, lands and rests: one report for the whole stay
    EXPECT_EQ(f.take(), (Lines{"hit Ground<-Crate", "hit Crate<-Ground"}));
    ASSERT_EQ(cl.hits.size(), 1u);
    const Collision& c = cl.hits[0];
    EXPECT_EQ(c.object, &ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_NEAR(c.normal.y, 1.f, 1e-3f) << "from the ground towards the crate";
    EXPECT_NEAR(c.point.y, 0.f, 0.05f);
    EXPECT_GT(c.relativeVelocity.y, 1.f) << "the ground rises towards the falling crate";
    ASSERT_EQ(gl.hits.size(), 1u);
    EXPECT_EQ(gl.hits[0].rigidbody, crate.getComponent<Rigidbody>());
    EXPECT_NEAR(gl.hits[0].normal.y, -1.f, 1e-3f);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f) << "rests on the ground";
}

TEST(PhysicsTriggers, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    struct Thrower : Behaviour {
        void onTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
    };
    PhysicsFixture f;
    Object& a = f.box("A", {0, 0, 0}, {4, 4, 4}, true);
    a.addComponent<Thrower>();
    f.record(a);
    Object& mover = f.kinematicBox("Mover", {0, 0, 0});
    f.record(mover);
    log::mark();
    f.step();
    EXPECT_EQ(f.take(), (Lines{"enter A<-Mover", "enter Mover<-A"}));
    bool logged = false;
    for (const auto& l : log::linesSinceMark()) logged = logged || (l.find("onTriggerEnter") != std::string::npos && l.find("boom") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST(PhysicsTriggers, ReportsReachTheBodysObjectFromAColliderBelowIt) {
    PhysicsFixture f;
    f.record(f.box("Zone", {0, 0, 3}, {2, 2, 2}, true));
    Object& car = f.w.createObject("Car");
    auto* rb = car.addComponent<Rigidbody>();
    rb->setIsKinematic(true);
    Object& bumper = f.w.createObject("Bumper", &car.transform());
    bumper.transform().setLocalPosition({0, 0, 1});
    bumper.addComponent<BoxCollider>();
    f.record(car);
    f.record(bumper);
    f.step();
    EXPECT_TRUE(f.take().empty());
    EXPECT_EQ(bumper.getComponent<BoxCollider>()->attachedRigidbody(), rb);
    car.transform().setPosition({0, 0, 1});  // the bumper (z = 2) reaches into the zone
    f.step();
    EXPECT_EQ(f.take(), (Lines{"enter Zone<-Bumper", "enter Bumper<-Zone", "enter Car<-Zone"}));
}

TEST(PhysicsTriggers, LayersThatDoNotMeetReportNothing) {
    PhysicsFixture f;
    f.physics.setLayerCollision(0, 8, false);
    f.record(f.box("A", {0, 0, 0}, {4, 4, 4}, true));
    Object& ghost = f.kinematicBox("Ghost", {0, 0, 0});
    ghost.setLayer(8);
    Object& mover = f.kinematicBox("Mover", {10, 0, 0});
    f.step();
    mover.transform().setPosition({0, 0, 0});
    f.step();
    EXPECT_EQ(f.take(), (Lines{"enter A<-Mover"}));
    f.physics.setLayerCollision(0, 8, true);
    f.step();
    EXPECT_EQ(f.take(), (Lines{"enter A<-Ghost"}));
}

TEST(PhysicsTriggers, TheSameSceneReportsTheSameSequenceOnEveryRun) {
    auto run = [] {
        PhysicsFixture f;
        f.box("Ground", {0, -0.5f, 0}, {40, 1, 40});
        for (int i = 0; i < 6; ++i) f.record(f.box("Zone" + std::to_string(i), {-6.f + 2.5f * i, 0.5f, 0}, {2, 1, 6}, true));
        for (int i = 0; i < 12; ++i) {
            Object& c = f.dynamicBox("Crate" + std::to_string(i), {-6.f + 1.1f * i, 3.f + 0.7f * i, 0.3f * (i % 3)});
            c.getComponent<Rigidbody>()->setVelocity({i % 2 ? 2.f : -2.f, 0, 0});
            f.record(c);
        }
        f.step(240);
        return f.take();
    };
    const Lines first = run();
    EXPECT_GT(first.size(), 30u);
    EXPECT_EQ(first, run());
}

namespace {
// Switches its own collider off when something enters it, as a zone that is used up does.
class UsedUpZone : public Behaviour {
public:
    int enters = 0;
    void onTriggerEnter(Collider&) override {
        ++enters;
        object().getComponent<BoxCollider>()->setEnabled(false);
    }
};
}  // namespace

TEST(PhysicsTriggers, AVolumeThatSwitchesItselfOffOnEnterEndsTheReportThere) {
    // Several such volumes at once, so that taking one away moves the others' records around.
    PhysicsFixture f;
    std::vector<UsedUpZone*> zones;
    for (int i = 0; i < 4; ++i) {
        Object& z = f.box("Zone" + std::to_string(i), {0, 0, 0}, {4, 4, 4}, true);
        zones.push_back(z.addComponent<UsedUpZone>());
    }
    Object& mover = f.kinematicBox("Mover", {10, 0, 0});
    f.record(mover);
    f.step();
    mover.transform().setPosition({0, 0, 0});
    f.step(3);
    for (auto* z : zones) EXPECT_EQ(z->enters, 1);
    EXPECT_TRUE(f.take().empty()) << "the mover hears nothing from a volume already gone";
}
