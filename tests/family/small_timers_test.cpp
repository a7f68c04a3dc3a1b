// The story text and the small timers.
#include <gtest/gtest.h>

#include "family/destroy_this.hpp"
#include "family/disable_em.hpp"
#include "family/doyu.hpp"
#include "family/set_false.hpp"
#include "family/typing.hpp"
#include "family_rig.hpp"
#include "platform/ui/canvas.hpp"

using namespace ds;
using family_test::Rig;

TEST(FamilyStory, TypingShowsTheLevelsStoryWholeOverWhatWasThere) {
    // The level -1 is held at 0, so its expected text is "story 0", while 7 gives "story 7".
    for (int level : {-1, 0, 7}) {
        Rig r(level);
        const Text* t = r.obj("Canvas/MissionBrief/Story").getComponent<Text>();
        EXPECT_EQ(t->text(), "story " + std::to_string(std::max(level, 0))) << level;
    }
    Rig r(2);
    Object& o = r.world->createObject("Label");
    o.addComponent<Text>()->setText("old words");
    // Added after the old text is set, so a single frame has to replace that text, not append to
    // it.
    o.addComponent<Typing>();
    r.frames(1);
    EXPECT_EQ(o.getComponent<Text>()->text(), "story 2");
}

TEST(FamilySmallTimers, HideAndRemoveTheirObjectOnceAfterTheirFirstFrame) {
    Rig r(0);
    Object& later = r.world->createObject("Later");
    // Switched off before the timer is added, so the second that passes below must not use up its
    // first frame.
    later.setActive(false);
    later.addComponent<disable_em>();
    Object& fade = r.world->createObject("Fade");
    fade.addComponent<SetFalse>();
    // This second holds the fade timer's first frame. With the 3 single frames and the 1.6 s
    // below, about 2.65 s have passed at its check, just over its 2.5 s.
    r.seconds(1);
    EXPECT_FALSE(later.activeSelf());
    later.setActive(true);  // its first frame: hidden in that frame
    r.frames(1);
    EXPECT_FALSE(later.activeSelf());
    later.setActive(true);  // only once in its life
    r.frames(2);
    EXPECT_TRUE(later.activeSelf());
    r.seconds(1.6f);
    EXPECT_FALSE(fade.activeSelf()) << "2.5 s after its first frame";
    fade.setActive(true);
    // Longer than the 2.5 s delay, so a timer that armed itself again on reactivation would hide
    // the object here.
    r.seconds(3);
    EXPECT_TRUE(fade.activeSelf());
}

TEST(FamilySmallTimers, RemoveTheirObjectAfterSevenOrFourSecondsOfGameTime) {
    Rig r(0);
    Object& seven = r.world->createObject("Seven");
    seven.addComponent<DestroyThis>();
    Object& four = r.world->createObject("Four");
    four.addComponent<DestroyThisObject>();
    // Handles, not references: they turn false once the object is destroyed, so they can still be
    // tested then.
    Handle<Object> h7(&seven), h4(&four);
    // Both timers get their first frame before the pause, so the pause stops clocks already
    // running.
    r.frames(1);
    r.gm->Pause();  // game time stops: so do the destructions
    r.seconds(5);
    EXPECT_TRUE(h4);
    r.gm->Resume();
    // With the one frame before the pause this makes about 3.92 s of game time, and the next 0.2 s
    // crosses 4. The later waits bracket 7 s in the same way, at about 6.92 and 7.12 s.
    r.seconds(3.9f);
    EXPECT_TRUE(h4);
    r.seconds(0.2f);
    EXPECT_FALSE(h4) << "4 s of game time";
    EXPECT_TRUE(h7);
    r.seconds(2.8f);
    EXPECT_TRUE(h7);
    r.seconds(0.2f);
    EXPECT_FALSE(h7) << "7 s of game time";
}

TEST(FamilySmallTimers, DoyuSurvivesOnceAndRaisesTheCanvasOnlyInTheFirstScene) {
    World w;
    // Added first, so this scene has build index 0, the one whose canvas is raised.
    w.addScene("First", [](World& w, Scene&) {
        w.createObject("Canvas").addComponent<Canvas>();
        w.createObject("Keeper").addComponent<DOYU>();
    });
    w.addScene("Second", [](World& w, Scene&) {
        w.createObject("Canvas").addComponent<Canvas>();
        w.createObject("Keeper").addComponent<DOYU>();
    });
    auto keepers = [&] {
        int n = 0;
        for (Object* r : w.roots()) n += r->name() == "Keeper";
        return n;
    };
    // The keeper that survives must start outside build index 0, so the second scene is loaded
    // first.
    ASSERT_TRUE(w.loadSceneNow("Second"));
    w.runFrame(1.f / 60);
    EXPECT_EQ(w.find("Canvas")->getComponent<Canvas>()->sortOrder, 0) << "not the first scene";
    ASSERT_TRUE(w.loadSceneNow("First"));
    w.runFrame(1.f / 60);
    EXPECT_EQ(keepers(), 1) << "the second copy removes itself";
    EXPECT_EQ(w.find("Canvas")->getComponent<Canvas>()->sortOrder, 0) << "the survivor started elsewhere";
    for (int i = 0; i < 3; ++i) {
        // The scenes alternate: Second, First, Second. The request is carried out during a frame,
        // so two frames run before the copies are counted.
        w.loadScene(i % 2 ? "First" : "Second");
        w.runFrame(1.f / 60);
        w.runFrame(1.f / 60);
        EXPECT_EQ(keepers(), 1);
    }
    DOYU* d = DOYU::survivor();
    ASSERT_NE(d, nullptr);
    // With the survivor gone at once, the next keeper loaded takes its place, and this one starts
    // in the first scene.
    w.destroyImmediate(d->object());
    w.loadScene("First");
    w.runFrame(1.f / 60);
    w.runFrame(1.f / 60);
    EXPECT_EQ(keepers(), 1);
    EXPECT_EQ(w.find("Canvas")->getComponent<Canvas>()->sortOrder, DOYU::kCanvasOrder) << "build index 0";
}
