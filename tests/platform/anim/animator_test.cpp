/*
 * Checks that setting flags on an Animator starts the AnimRules beside it, and that a PulseTween
 * swings an object's scale and puts it back. Rig builds one animated object with a child for the
 * rules to move; a test then sets a flag, runs a number of frames of 1/60 s and reads the child's
 * yaw, height or active state. Flags act on change, so the order of the setBool calls matters. The
 * tween tests need no Animator and also cover removing a tween twice.
 */
#include <gtest/gtest.h>

#include "platform/anim/anim_rule.hpp"
#include "platform/anim/animator.hpp"
#include "platform/anim/pulse_tween.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

constexpr float kDt = 1.f / 60.f;

void frames(World& w, int n) {
    for (int i = 0; i < n; ++i) w.runFrame(kDt);
}

// Filled by position in the tests, so the order of these members matters; the two defaults let the
// simple rules leave off the end.
struct RuleSpec {
    const char* flag;
    bool when;
    AnimProperty property;
    Vec3 value;
    float duration;
    bool loop = false;
    bool relative = false;
};

// An animated object with one child that the rules move, built as a scene file would.
struct Rig {
    World w;
    Object* root = nullptr;
    Object* part = nullptr;
    Animator* anim = nullptr;

    explicit Rig(std::initializer_list<RuleSpec> rules) {
        // Without the hold each rule would wake as soon as it is added, before its flag, target
        // and duration are set.
        World::LifecycleHold hold(w);
        root = &w.createObject("Door");
        part = &w.createObject("Hinge", &root->transform());
        anim = root->addComponent<Animator>();
        for (const RuleSpec& s : rules) {
            auto* r = root->addComponent<AnimRule>();
            r->flag = s.flag;
            r->when = s.when;
            r->target = part;
            r->property = s.property;
            r->value = s.value;
            r->duration = s.duration;
            r->loop = s.loop;
            r->relative = s.relative;
        }
    }
    float yaw() const { return part->transform().localEulerAngles().y; }
    float height() const { return part->transform().localPosition().y; }
};

}  // namespace

TEST(AnimRules, ADoorOpensOnItsFlagOverItsDuration) {
    Rig rig({{"open", true, AnimProperty::LocalEulerAngles, {0, 90, 0}, 1},
             {"close", true, AnimProperty::LocalEulerAngles, {0, 0, 0}, 1}});
    rig.anim->setBool("close", false);  // false over unset: no change, nothing moves
    EXPECT_FALSE(rig.anim->moving());

    rig.anim->setBool("open", true);
    // 30 frames are 0.5 s, half of the duration of 1 s, so the door stands at half of 90 degrees.
    frames(rig.w, 30);
    EXPECT_NEAR(rig.yaw(), 45, 0.1);
    EXPECT_TRUE(rig.anim->moving());
    // 61 frames in all, one more than the duration needs, so that rounding in the summed frame
    // times cannot leave the move unfinished.
    frames(rig.w, 31);
    EXPECT_NEAR(rig.yaw(), 90, 0.01);
    EXPECT_FALSE(rig.anim->moving());
    rig.anim->setBool("open", true);  // the same value again: nothing starts
    EXPECT_FALSE(rig.anim->moving());

    // Closing half-way, then opening again: the opening takes over from where the door is.
    rig.anim->setBool("open", false);
    rig.anim->setBool("close", true);
    frames(rig.w, 30);
    EXPECT_NEAR(rig.yaw(), 45, 0.1);
    rig.anim->setBool("close", false);
    rig.anim->setBool("open", true);
    frames(rig.w, 30);
    // The second opening starts at 45 and takes the full second for the 45 degrees left, so half
    // of the time gives 45 + 22.5 = 67.5.
    EXPECT_NEAR(rig.yaw(), 67.5, 0.1);
    frames(rig.w, 31);
    EXPECT_NEAR(rig.yaw(), 90, 0.01);
    EXPECT_TRUE(rig.anim->getBool("open"));
    EXPECT_EQ(rig.anim->trueFlags(), std::vector<std::string>{"open"});
}

TEST(AnimRules, MotionFollowsScaledTimeAndTheAnimatorSpeed) {
    Rig rig({{"Up", true, AnimProperty::LocalPosition, {0, 2, 0}, 1}});
    rig.w.setTimeScale(0);
    rig.anim->setBool("Up", true);
    frames(rig.w, 30);
    // The comparison is exact because 30 frames at time scale 0 must not move the part at all.
    EXPECT_EQ(rig.height(), 0);
    rig.w.setTimeScale(1);
    rig.anim->speed = 2;
    frames(rig.w, 15);  // 0.25 s at double speed
    // 0.25 s at speed 2 covers half of the 1 s move, so the height is half of 2. The frames spent
    // at time scale 0 are not made up for.
    EXPECT_NEAR(rig.height(), 1, 1e-3);
}

TEST(AnimRules, SwitchesPanelsAndLoopsWhileTheFlagHolds) {
    // This rule has its condition at false, so it starts when the flag goes from true to false.
    // Setting false on a flag that was never set is no change, which is why the test sets true
    // first.
    Rig rig({{"MissionAnim", false, AnimProperty::Active, {0, 0, 0}, 0.5f},
             {"Walk", true, AnimProperty::LocalPosition, {0, 0.1f, 0}, 0.5f, true, true}});
    // Folding the panel away: it goes inactive once the duration has passed.
    rig.anim->setBool("MissionAnim", true);
    rig.anim->setBool("MissionAnim", false);
    // 20 frames are 0.33 s, still inside the 0.5 s; the 11 after them make 0.52 s.
    frames(rig.w, 20);
    EXPECT_TRUE(rig.part->activeSelf());
    frames(rig.w, 11);
    EXPECT_FALSE(rig.part->activeSelf());
    rig.part->setActive(true);

    // A bob of 0.1 above where the part stood when the scene started, there and back every
    // second, for as long as "Walk" holds; then home.
    rig.anim->setBool("Walk", true);
    frames(rig.w, 15);
    // 15 frames are 0.25 s, the middle of the first leg of 0.5 s, hence half of 0.1. The next
    // checks at 0.75 s and 1.25 s fall in the middle of the legs after it, so the height is the
    // same each time.
    EXPECT_NEAR(rig.height(), 0.05f, 1e-3);
    frames(rig.w, 30);
    EXPECT_NEAR(rig.height(), 0.05f, 1e-3);  // on the way back
    frames(rig.w, 30);
    EXPECT_NEAR(rig.height(), 0.05f, 1e-3);  // out again
    rig.anim->setBool("Walk", false);
    // The part is half way out at this point, so half a leg, about 15 frames, is enough to bring
    // it home; one more allows for rounding.
    frames(rig.w, 16);
    EXPECT_NEAR(rig.height(), 0, 1e-3);
    EXPECT_FALSE(rig.anim->moving());
}

TEST(AnimRules, BadRulesAreNamedOnce) {
    World w;
    auto& r = w.createWith<AnimRule>("Lift");  // no Animator beside it
    // A field's set returns an error text, or an empty string when the value is accepted. The text
    // for a wrong property name lists the valid ones.
    EXPECT_NE(r.classDesc().field("property").set(r, Value("rotation")).find("localEulerAngles"), std::string::npos);
    EXPECT_NE(r.classDesc().field("ease").set(r, Value(3)), "");

    // Marked after the first object was made, so that only what Arm logs is counted.
    log::mark();
    {
        World::LifecycleHold hold(w);
        auto& bad = w.createWith<AnimRule>("Arm");
        bad.flag = "Up";
        bad.duration = -1;
        bad.loop = true;
    }  // awake runs here
    const auto& lines = log::linesSinceMark();
    // An assert and not an expect, because the lines below index into the list. Their order is
    // fixed: the missing Animator, the duration, then the loop.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Arm: AnimRule \"Up\": no Animator"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("duration -1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("not looping"), std::string::npos) << lines[2];
}

TEST(AnimTween, PulsesOnUnscaledTimeAndPutsTheScaleBackWhenRemoved) {
    World w;
    Object& b = w.createObject("settingsBtn");
    b.transform().setLocalScale({2, 2, 2});
    auto* t = b.addComponent<PulseTween>();
    t->amplitude = 0.1f;
    t->period = 1;
    w.setTimeScale(0);  // a paused menu still pulses
    frames(w, 15);
    // 15 frames are a quarter of the 1 s period, where the swing is at its peak: 2 * (1 + 0.1) =
    // 2.2.
    EXPECT_NEAR(b.transform().localScale().x, 2.2f, 1e-3);
    t->remove();
    // remove() puts the scale back at once, while the component itself goes only with the next
    // frame.
    EXPECT_EQ(b.transform().localScale(), Vec3(2));
    frames(w, 1);
    EXPECT_EQ(b.getComponent<PulseTween>(), nullptr);

    auto* t2 = b.addComponent<PulseTween>();
    frames(w, 10);
    EXPECT_NE(b.transform().localScale(), Vec3(2));
    // Destroying the component directly, without remove(), must restore the scale too, at the
    // latest by the next frame.
    w.destroy(*t2);
    frames(w, 1);
    EXPECT_EQ(b.transform().localScale(), Vec3(2));
}

TEST(AnimTween, RemovingATweenThatIsAlreadyGoneIsHarmless) {
    World w;
    Object& b = w.createObject("languageSelectbtn");
    b.transform().setLocalScale({1.5f, 1.5f, 1.5f});
    b.addComponent<PulseTween>();
    frames(w, 10);
    PulseTween::removeFrom(&b);
    PulseTween::removeFrom(&b);  // the same frame: the component is still there, going
    EXPECT_EQ(b.transform().localScale(), Vec3(1.5f));
    frames(w, 1);
    EXPECT_EQ(b.getComponent<PulseTween>(), nullptr);
    PulseTween::removeFrom(&b);  // gone before
    PulseTween::removeFrom(nullptr);
    // Switching the object off and on must not bring a removed tween back to life or disturb the
    // restored scale.
    b.setActive(false);
    b.setActive(true);
    frames(w, 5);
    EXPECT_EQ(b.transform().localScale(), Vec3(1.5f));
}
