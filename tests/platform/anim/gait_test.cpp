// Walking and wheels paced by real movement: the planted foot stays put at every speed, the
// limbs settle when the body stops, held arms are left alone; wheels roll by the distance and
// the front ones steer into the turn.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animator.hpp"
#include "platform/anim/gait.hpp"
#include "platform/anim/hold_point.hpp"
#include "platform/anim/wheel_spin.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

constexpr float kDt = 1.f / 60.f;

struct Walker {
    World w;
    Object* root = nullptr;
    Object* legL = nullptr;
    Object* legR = nullptr;
    Object* armR = nullptr;
    Gait* gait = nullptr;
    Animator* anim = nullptr;

    Walker() {
        World::LifecycleHold hold(w);
        root = &w.createObject("Person");
        legL = &w.createObject("LegL", &root->transform());
        legR = &w.createObject("LegR", &root->transform());
        armR = &w.createObject("ArmR", &root->transform());
        legL->transform().setLocalPosition({-0.1f, 0.9f, 0});
        legR->transform().setLocalPosition({0.1f, 0.9f, 0});
        armR->transform().setLocalPosition({0.3f, 1.45f, 0});
        anim = root->addComponent<Animator>();
        gait = root->addComponent<Gait>();
        gait->leftLegs = {legL};
        gait->rightLegs = {legR};
        gait->rightArms = {armR};
        gait->legLength = 0.9f;
        gait->armsHeldBy = {"Interact"};
    }
    Vec3 foot(Object* leg) const { return leg->transform().transformPoint({0, -0.9f, 0}); }
    float pitch(Object* o) const { return o->transform().localEulerAngles().x; }
    void walk(float speed, int n) {
        for (int i = 0; i < n; ++i) {
            root->transform().setPosition(root->transform().position() + Vec3(0, 0, speed * kDt));
            w.runFrame(kDt);
        }
    }
};

}  // namespace

// A planted foot moves back under the body as fast as the body moves on, so against the ground
// it all but stops once a stride: at a stroll, a walk and a run alike.
TEST(Gait, ThePlantedFootStaysPutAtEverySpeed) {
    float walkSwing = 0;
    for (float speed : {1.2f, 2.2f, 5.5f}) {
        SCOPED_TRACE(speed);
        Walker p;
        p.walk(speed, 120);  // up to speed and swing
        float slowest = 1e9f;
        Vec3 before = p.foot(p.legL);
        for (int i = 0; i < 90; ++i) {
            p.walk(speed, 1);
            const Vec3 now = p.foot(p.legL);
            slowest = std::min(slowest, glm::length(now - before) / kDt);
            before = now;
        }
        EXPECT_LT(slowest, 0.15f * speed);
        EXPECT_GT(p.gait->swing(), 10);
        if (speed == 2.2f) walkSwing = p.gait->swing();
        if (speed == 5.5f) {
            EXPECT_GT(p.gait->swing(), walkSwing + 5) << "a run strides wider than a walk";
        }
    }
}

TEST(Gait, StandingStillTheLegsComeToRestAndATeleportIsNoStride) {
    Walker p;
    p.walk(2.2f, 60);
    EXPECT_GT(std::abs(p.gait->swing()), 10);
    p.walk(0, 90);
    EXPECT_NEAR(p.gait->swing(), 0, 0.01);
    EXPECT_NEAR(std::remainder(p.pitch(p.legL), 360.f), 0, 0.5);
    EXPECT_NEAR(std::remainder(p.pitch(p.legR), 360.f), 0, 0.5);
    EXPECT_LT(std::abs(std::remainder(p.pitch(p.armR), 360.f)), 3) << "breathing sways the arms a little, no more";

    p.root->transform().setPosition({40, 0, 40});
    p.w.runFrame(kDt);
    p.w.runFrame(kDt);
    EXPECT_LT(p.gait->speed(), 0.1f);
}

// While a held flag is up the arm keeps the pose the rules gave it; the legs go on walking.
TEST(Gait, HeldArmsAreLeftToTheRules) {
    Walker p;
    p.walk(2.2f, 30);
    p.anim->setBool("Interact", true);
    p.armR->transform().setLocalEulerAngles({-80, 0, 0});
    const Quat held = p.armR->transform().localRotation();
    const float legBefore = p.pitch(p.legL);
    p.walk(2.2f, 20);
    EXPECT_EQ(p.armR->transform().localRotation(), held);
    EXPECT_NE(p.pitch(p.legL), legBefore);
    p.anim->setBool("Interact", false);
    p.walk(2.2f, 40);
    EXPECT_GT(std::abs(glm::dot(p.armR->transform().localRotation(), held)), 0);
    EXPECT_LT(std::abs(std::remainder(p.pitch(p.armR), 360.f)), 40) << "back to swinging";
}

namespace {
struct Car {
    World w;
    Object* root = nullptr;
    std::vector<Object*> wheel;
    WheelSpin* spin = nullptr;
    Car() {
        World::LifecycleHold hold(w);
        root = &w.createObject("Car");
        for (Vec3 at : {Vec3(-0.8f, 0.33f, 1.35f), Vec3(0.8f, 0.33f, 1.35f), Vec3(-0.8f, 0.33f, -1.35f), Vec3(0.8f, 0.33f, -1.35f)}) {
            wheel.push_back(&w.createObject("Wheel", &root->transform()));
            wheel.back()->transform().setLocalPosition(at);
        }
        spin = root->addComponent<WheelSpin>();
        spin->wheels = {wheel[0], wheel[1], wheel[2], wheel[3]};
        spin->radius = 0.33f;
    }
};
}  // namespace

// Rolling forward turns the wheels' tops forward by distance / radius; a right turn steers the
// front wheels right and leaves the rear ones straight.
TEST(WheelSpin, WheelsRollByTheDistanceAndTheFrontOnesSteerIntoTheTurn) {
    Car c;
    c.w.runFrame(kDt);
    const float d = 0.2f;
    c.root->transform().setPosition({0, 0, d});
    c.w.runFrame(kDt);
    EXPECT_NEAR(c.spin->rolled(), glm::degrees(d / 0.33f), 0.01);
    EXPECT_GT(glm::dot(c.wheel[2]->transform().up(), c.root->transform().forward()), 0.1f) << "the top rolls forwards";
    EXPECT_NEAR(c.spin->steer(), 0, 0.01);

    // Along a right-hand circle of 10 m at 8 m/s.
    float heading = 0;
    Vec3 at(0, 0, d);
    for (int i = 0; i < 60; ++i) {
        const float step = 8 * kDt;
        heading += step / 10;
        at += Vec3(std::sin(heading), 0, std::cos(heading)) * step;
        c.root->transform().setPositionAndRotation(at, quatFromEuler(Vec3(0, glm::degrees(heading), 0)));
        c.w.runFrame(kDt);
    }
    ASSERT_NEAR(glm::dot(c.root->transform().forward(), Vec3(std::sin(heading), 0, std::cos(heading))), 1, 1e-3)
        << "a positive yaw turns to the right";
    EXPECT_NEAR(c.spin->steer(), glm::degrees(std::atan(2.7f / 10)), 1.5);
    EXPECT_GT(glm::dot(c.wheel[0]->transform().forward(), c.root->transform().right()), 0.1f);
    EXPECT_NEAR(glm::dot(c.wheel[2]->transform().forward(), c.root->transform().right()), 0, 1e-3);
}

// What is carried goes where the hand goes: a carry point follows the active outfit's hand as the
// arm lifts, keeping its own rotation; while something is carried in both arms the gait holds
// the arms forward instead of swinging them, and lets them swing again once it is put away.
TEST(HoldPoint, FollowsTheActiveHandAndTheGaitHoldsTheArmsWhileCarrying) {
    Walker p;
    auto armPitch = [&] {
        const float a = p.pitch(p.armR);
        return a > 180 ? a - 360 : a;
    };
    Object* hand = nullptr;
    Object* otherArm = nullptr;
    Object* point = nullptr;
    Object* box = nullptr;
    HoldPoint* hold = nullptr;
    {
        World::LifecycleHold h(p.w);
        hand = &p.w.createObject("Hand", &p.armR->transform());
        hand->transform().setLocalPosition({0, -0.55f, 0});
        otherArm = &p.w.createObject("ArmR2", &p.root->transform());  // another outfit's arm, off
        otherArm->transform().setLocalPosition({0.3f, 1.45f, 0});
        Object& otherHand = p.w.createObject("Hand", &otherArm->transform());
        otherHand.transform().setLocalPosition({0, -0.55f, 0});
        otherArm->setActive(false);
        point = &p.w.createObject("Carry", &p.root->transform());
        hold = point->addComponent<HoldPoint>();
        hold->hands = {&otherHand, hand};
        hold->offset = {-0.3f, 0, 0.1f};
        box = &p.w.createObject("Box", &point->transform());
        box->setActive(false);
        p.gait->carried = {box};
    }
    p.walk(1.4f, 60);  // walking, empty-handed: the arm swings and the point follows the hand
    EXPECT_EQ(hold->hand(), hand);
    const Vec3 want = hand->transform().transformPoint({-0.3f, 0, 0.1f});
    EXPECT_LT(glm::length(point->transform().position() - want), 1e-4f);
    EXPECT_LT(glm::length(point->transform().rotation() - p.root->transform().rotation()), 1e-4f) << "no turn from the hand";

    box->setActive(true);
    p.walk(1.4f, 60);
    EXPECT_NEAR(armPitch(), -60, 1) << "held forward at the carry pose, not swinging";
    EXPECT_GT(point->transform().position().y - p.root->transform().position().y, 1.1f) << "the load is up at the hands";
    const Vec3 held = hand->transform().transformPoint({-0.3f, 0, 0.1f});
    EXPECT_LT(glm::length(point->transform().position() - held), 1e-4f) << "same frame as the arm's pose";

    box->setActive(false);
    float lo = 0, hi = 0;
    for (int i = 0; i < 90; ++i) {
        p.walk(1.4f, 1);
        if (i > 40) {
            lo = std::min(lo, armPitch());
            hi = std::max(hi, armPitch());
        }
    }
    EXPECT_GT(hi - lo, 10) << "swinging again once the hands are free";
    EXPECT_GT(lo, -40);
}
