// Animation events: a rule calls a method of its object's behaviours at a point of its motion.
#include <gtest/gtest.h>

#include "platform/anim/anim_rule.hpp"
#include "platform/anim/animator.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

// Counts the calls of Step. A rule names its event as a string, so the method has to be listed in
// describe() and the class registered, or the name could not be resolved.
class StepCounter : public Behaviour {
    DS_CLASS(StepCounter)
    int steps = 0;
    void Step() { ++steps; }
};
void StepCounter::describe(ClassInfo<StepCounter>& c) { c.method("Step", &StepCounter::Step); }
DS_REGISTER(StepCounter)

struct Walker {
    World w;
    Object* body = nullptr;
    AnimRule* rule = nullptr;
    StepCounter* counter = nullptr;
    Animator* anim = nullptr;
    Walker(bool loop, float at) {
        // Holds back the awake calls until the constructor ends, so the rule wakes with all its
        // fields set.
        World::LifecycleHold hold(w);
        body = &w.createObject("Body");
        Object& leg = w.createObject("Leg", &body->transform());
        anim = body->addComponent<Animator>();
        counter = body->addComponent<StepCounter>();
        rule = body->addComponent<AnimRule>();
        rule->flag = "Walk";
        rule->target = &leg;
        rule->property = AnimProperty::LocalEulerAngles;
        rule->value = Vec3(30, 0, 0);
        rule->duration = 0.5f;
        rule->loop = loop;
        rule->event = "Step";
        // A fraction of one leg, not seconds: 0.5 of a leg of 0.5 s is 0.25 s.
        rule->eventAt = at;
    }
    void seconds(float s) {
        // Adding a half rounds to the nearest whole frame; plain truncation could lose one where s
        // * 60 lands just under a whole number.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) w.runFrame(1.f / 60);
    }
};

}  // namespace

TEST(AnimEvent, ALoopCallsItsEventOncePerLegAndAMoveOnce) {
    Walker loop(true, 0.5f);
    loop.anim->setBool("Walk", true);
    loop.seconds(0.2f);
    EXPECT_EQ(loop.counter->steps, 0);
    loop.seconds(0.1f);  // 0.3 s: past the middle of the first leg
    EXPECT_EQ(loop.counter->steps, 1);
    // The middles passed so far are at 0.25, 0.75, 1.25, 1.75 and 2.25 s, which makes five.
    loop.seconds(2.0f);  // 2.3 s: legs 0..4, each passes its middle
    EXPECT_EQ(loop.counter->steps, 5);
    loop.anim->setBool("Walk", false);
    const int then = loop.counter->steps;
    loop.seconds(2);
    EXPECT_LE(loop.counter->steps, then + 1) << "the way back home is one leg at most";

    // Here the event sits at the very end of a move of 0.5 s, so 0.45 s is just before it and 0.65
    // s well after.
    Walker once(false, 1.0f);
    once.anim->setBool("Walk", true);
    once.seconds(0.45f);
    EXPECT_EQ(once.counter->steps, 0);
    once.seconds(0.2f);
    EXPECT_EQ(once.counter->steps, 1) << "at the end of the move";
    once.seconds(1);
    EXPECT_EQ(once.counter->steps, 1);
}

TEST(AnimEvent, TimeScaleZeroHoldsTheEvents) {
    Walker loop(true, 0.5f);
    loop.anim->setBool("Walk", true);
    // The flag is set first, so a motion is waiting to run and only the stopped time holds it.
    loop.w.setTimeScale(0);
    loop.seconds(3);
    EXPECT_EQ(loop.counter->steps, 0);
}
