/*
 * Checks cutscene playback in a small world built in code. Playback starts through the manager or
 * through a trigger object, and frames are then stepped by hand at a fixed 1/60 s, so the player's
 * clock can be predicted. Whether a cutscene runs shows in the object its activation track
 * switches, and a skip is made by invoking the button's click event directly.
 */
#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "warden/timeline_controller.hpp"
#include "warden/timeline_events.hpp"

using namespace ds;

namespace {

// A director with n cutscenes of 4 s, each switching its own object on while it plays.
struct Director {
    World w;
    TimelineManager* manager = nullptr;
    CutscenePlayer* player = nullptr;
    Button* skip = nullptr;
    Object* warden = nullptr;
    Object* cam = nullptr;
    Object* hud = nullptr;
    Object* letterbox = nullptr;
    std::vector<Object*> shots;

    explicit Director(int n) {
        // Lives until the constructor returns, so the hold spans all the wiring below, the
        // cutscene list included.
        World::LifecycleHold hold(w);
        auto& root = w.createObject("Cutscenes");
        for (int i = 0; i < n; ++i) {
            auto& shot = w.createObject("Shot" + std::to_string(i), &root.transform());
            shot.setActive(false);
            shots.push_back(&shot);
        }
        auto& d = w.createObject("Director");
        player = d.addComponent<CutscenePlayer>();
        manager = d.addComponent<TimelineManager>();
        skip = w.createObject("Skip").addComponent<Button>();
        warden = &w.createObject("Warden");
        manager->Player = warden->addComponent<Animator>();
        cam = &w.createObject("CutsceneCam");
        cam->setActive(false);
        hud = &w.createObject("Hud");
        letterbox = &w.createObject("Letterbox");
        letterbox->setActive(false);
        manager->CutsceneCamera = cam;
        manager->SkipButton = skip;
        manager->playableDirector = player;
        manager->AllCutscenesAssets = &root;
        manager->CutscenesHideObjects = {hud};
        manager->CutscenesShowObject = {letterbox};
        for (int i = 0; i < n; ++i) {
            // The track names its object by path from the root, such as Cutscenes/Shot0. Its
            // interval 0 to 4 covers the whole length, so the shot stays on until the end.
            std::string json = R"({"length": 4, "tracks": [{"type": "activation", "object": "Cutscenes/Shot)" +
                               std::to_string(i) + R"(", "intervals": [[0, 4]]}]})";
            auto load = parseCutscene(json, "shot" + std::to_string(i) + ".json");
            EXPECT_TRUE(load.asset) << load.error;
            manager->Custscens.push_back({"shot" + std::to_string(i) + ".json", load.asset});
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.runFrame(1.f / 60.f);
    }
};

}  // namespace

TEST(Timeline, AValueBeyondTheListPlaysTheLastEntry) {
    // 17 entries have the indices 0 to 16, so the request for Level10End must land on 16.
    Director d(17);
    auto& trigger = *d.w.createObject("Trigger").addComponent<TimelineController>();
    trigger.cutscene = Cutscene::Level10End;
    trigger.Play();
    d.frames(2);
    EXPECT_TRUE(d.shots[16]->activeSelf());
    EXPECT_EQ(d.player->current(), d.manager->Custscens[16].asset.get());
}

TEST(Timeline, SkipJumpsToOneSecondBeforeTheEndEachTimeAndKeepsOneHandler) {
    Director d(3);
    d.manager->PlayFromTimelines(Cutscene::EnterCar1);
    d.manager->PlayFromTimelines(Cutscene::ExitCar1);  // replaces the first
    EXPECT_EQ(d.skip->onClick.runtimeHandlerCount(), 1u);
    // 6 frames bring the clock to about 0.1 s, and the skip moves it to 4 - 1 = 3 s. After 30 more
    // it is near 3.5 s, so the second press moves it backwards.
    d.frames(6);
    d.skip->onClick.invoke();
    EXPECT_NEAR(d.player->time(), 3.f, 1e-4);
    d.frames(30);
    d.skip->onClick.invoke();  // again: back to 1 s before the end
    EXPECT_NEAR(d.player->time(), 3.f, 1e-4);
    // 60 frames from 3 s would just reach the end at 4 s; one more covers the rounding of the
    // summed steps.
    d.frames(61);
    EXPECT_TRUE(d.player->finished());
    EXPECT_FALSE(d.shots[2]->activeSelf());
}

TEST(Timeline, CutsceneViewAndBackRestoresThePlayView) {
    Director d(1);
    d.manager->isTimeLine(true);
    EXPECT_FALSE(d.warden->activeSelf());
    EXPECT_TRUE(d.cam->activeSelf());
    EXPECT_FALSE(d.hud->activeSelf());
    EXPECT_TRUE(d.letterbox->activeSelf());
    d.manager->Init();
    EXPECT_TRUE(d.warden->activeSelf());
    EXPECT_FALSE(d.cam->activeSelf());
    EXPECT_TRUE(d.hud->activeSelf());
    EXPECT_FALSE(d.letterbox->activeSelf());

    // Switched on by hand, with no cutscene playing, so that the next call has a shot to switch
    // off.
    d.shots[0]->setActive(true);
    d.manager->SetAllTimeLineAssets();
    EXPECT_FALSE(d.shots[0]->activeSelf());
}

TEST(Timeline, ATriggerPlaysItsOwnCutsceneAndWarnsWithoutASkipButton) {
    Director d(1);
    auto& trigger = *d.w.createObject("Trigger").addComponent<TimelineController>();
    trigger.OverideThisTimeline = d.manager->Custscens[0];
    log::mark();
    trigger.PlayThisTimeline(&d.player->object());
    // The whole list is compared, so any other line logged since the mark fails the test too.
    EXPECT_EQ(log::linesSinceMark(), std::vector<std::string>{"NoSkipButtton"});
    trigger.SkipButton = d.skip;
    trigger.PlayThisTimeline(&d.player->object());
    d.frames(2);
    d.skip->onClick.invoke();
    // The trigger's skip leaves 0.2 s to play, 4 - 0.2 = 3.8, where the manager's leaves 1 s.
    EXPECT_NEAR(d.player->time(), 3.8f, 1e-4);
}

TEST(Timeline, EventsFollowTheObjectSwitchedByACutscene) {
    Director d(1);
    int starts = 0, ends = 0;
    auto* ev = d.shots[0]->addComponent<TimelineEvents>();
    ev->OnTimelineStart.addHandler([&] { ++starts; });
    ev->OnTimelineEnd.addHandler([&] { ++ends; });
    d.manager->PlayFromTimelines(0);
    d.frames(2);
    EXPECT_EQ(starts, 1);
    // With the 2 frames before, this makes 242 frames or about 4.03 s, just past the end.
    d.frames(4 * 60);
    EXPECT_EQ(ends, 1);
}
