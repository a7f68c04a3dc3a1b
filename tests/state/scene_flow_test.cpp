// The splashes, the self-hiding overlay, the back-key closer and the two loading screens, on
// small scenes built in code.
#include <gtest/gtest.h>

#include "platform/audio/audio.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/services/screen_sleep.hpp"
#include "platform/ui/text.hpp"
#include "state/go_away_at_escape_key.hpp"
#include "state/load.hpp"
#include "state/loading_screen.hpp"
#include "state/splash.hpp"
#include "state/traffic_splash.hpp"

using namespace ds;

namespace {

// A world with a configurable first scene and empty scenes to move on to. A test fills `first` and
// then calls start(); the builder reads it when the scene loads, so setting it later has no effect
// on that load. The builder captures `this`, so a Flow must stay where it was constructed.
struct Flow {
    World w;
    Input& input = w.addSystem(std::make_unique<Input>());
    std::function<void(World&)> first;  // what the first scene holds

    Flow() {
        w.addScene("First", [this](World& world, Scene&) {
            if (first) first(world);
        });
        for (const char* n : {"Main Menu", "TrafficMainMenu", "TrafficLevelSelection", "Next"})
            w.addScene(n, [](World&, Scene&) {});
    }
    void start() { ASSERT_TRUE(w.loadSceneNow("First")); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.runFrame(1.f / 60.f);
    }
    // Adding 0.5 before the cut rounds to the nearest frame: 6.95 s is 417 frames at 60 a second.
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    std::string scene() const { return w.activeScene().name(); }
};

}  // namespace

TEST(LoadingScreen, ThePercentageFormats) {
    using loadscreen::percentText;
    struct Case {
        float raw;
        const loadscreen::Variant& v;
        const char* want;
    };
    // The raw progress is scaled so that 0.9 is complete, then rounded and held between 0 and 100:
    // 0.45 / 0.9 gives 50, 0.02 / 0.9 gives 2, 1.0 stays at 100 and -0.3 becomes 0. The variants
    // differ in zero padding and in the spacing before the percent sign.
    const Case cases[] = {
        {0.45f, loadscreen::kTrafficLevelSelection, "50%"},
        {0.45f, loadscreen::kTrafficMenu, "50  %"},
        {0.02f, loadscreen::kTrafficLevelSelection, "02"  "%"},
        {0.02f, loadscreen::kTrafficMenu, "2  %"},
        {0.9f, loadscreen::kTrafficLevelSelection, "100%"},
        {0.9f, loadscreen::kTrafficMenu, "100  %"},
        {1.0f, loadscreen::kTrafficLevelSelection, "100%"},
        {0.0f, loadscreen::kTrafficLevelSelection, "00%"},
        {0.0f, loadscreen::kMainMenu, "0%"},
        {0.411f, loadscreen::kLevelSelection, "46%"},  // 45.67 rounds up
        {-0.3f, loadscreen::kTrafficMenu, "0  %"},
    };
    for (const Case& c : cases) EXPECT_EQ(percentText(c.raw, c.v), c.want) << c.raw << " " << c.v.suffix;
}

TEST(LoadingScreen, ThePercentageScreenWaitsThenShowsEveryFrameUntilTheSwitch) {
    Flow f;
    Handle<Text> text;
    Behaviour* owner = nullptr;
    f.first = [&](World& w) {
        text = &w.createWith<Text>("Percent");
        w.keepAcrossScenes(text->object());  // to read what the last frame wrote
        owner = w.createObject("Menu").addComponent<GoAwayAtEscapeKey>();  // any behaviour owns it
    };
    f.start();
    std::vector<std::string> shown;
    owner->startRoutine(loadscreen::percentage(loadscreen::kTrafficMenu, text, "TrafficLevelSelection"));
    f.seconds(1.4f);
    EXPECT_EQ(text->text(), "");  // still waiting
    // Stops after 30 frames if the switch does not come, so a stuck load fails the scene check
    // instead of looping on.
    for (int i = 0; i < 30 && f.scene() == "First"; ++i) {
        f.frames(1);
        // Frames before the first text are skipped, but repeats are kept, so the exact list below
        // also fails on a text shown for two frames.
        if (!text->text().empty()) shown.push_back(text->text());
    }
    EXPECT_EQ(f.scene(), "TrafficLevelSelection");
    // From the frame the load starts, one text a frame, up to the frame of the switch.
    EXPECT_EQ(shown, (std::vector<std::string>{"0  %", "33  %", "67  %", "100  %"}));
}

TEST(LoadingScreen, WaitThenSwitchPutsTimeAndSoundBackBeforeLoading) {
    Flow f;
    Handle<Object> panel;
    Behaviour* owner = nullptr;
    f.first = [&](World& w) {
        panel = &w.createObject("Loading");
        panel->setActive(false);
        owner = w.createObject("GameManager").addComponent<GoAwayAtEscapeKey>();
    };
    f.start();
    // Nearly frozen time, as if paused. If the scale were not put back first, a wait in game time
    // would hardly advance during the frames below.
    f.w.setTimeScale(0.001f);
    AudioListener::setVolume(0);
    owner->startRoutine(loadscreen::waitThenSwitch(panel, "Main Menu"));
    // No frame has run since startRoutine(), so the routine must do its first part at once, up to
    // its first wait. The sound stays off until the switch.
    EXPECT_EQ(f.w.timeScale(), 1.f);
    EXPECT_TRUE(panel->activeSelf());
    f.seconds(2.4f);
    EXPECT_EQ(f.scene(), "First");
    EXPECT_EQ(AudioListener::volume(), 0.f);
    // 2.4 s is too early and 2.6 s is late enough, which brackets the wait.
    f.seconds(0.2f);
    EXPECT_EQ(f.scene(), "Main Menu");
    EXPECT_EQ(AudioListener::volume(), 1.f);
}

TEST(Splash, TheSplashesMoveOnOnTimeAndKeepTheScreenAwake) {
    // The sleep setting is shared by the whole process, so it is put to a known value first;
    // otherwise an earlier test could have left it at the expected one.
    setSleepTimeout(kSystemSleepSetting);
    Flow f;
    f.first = [](World& w) { w.createObject("Splash").addComponent<splash>(); };
    f.start();
    f.frames(1);
    EXPECT_EQ(sleepTimeout(), kNeverSleep);
    // With the single frame above this makes 478 frames, about 7.97 s. The next 6 reach 8.07 s, so
    // the switch must fall around 8 s.
    f.seconds(7.95f);
    EXPECT_EQ(f.scene(), "First");
    f.seconds(0.1f);
    EXPECT_EQ(f.scene(), "Main Menu");
    EXPECT_EQ(sleepTimeout(), kNeverSleep);  // for the rest of the run

    Flow g;
    Handle<Object> overlay;
    g.first = [&](World& w) {
        w.createObject("Splash").addComponent<TrafficSplash>();
        overlay = &w.createObject("2-2");
        for (const char* n : {"Frame", "Card", "CardText", "Extra"}) w.createObject(n, &overlay->transform());
    };
    g.start();
    g.seconds(6.95f);
    EXPECT_TRUE(overlay->transform().child(1).object().activeSelf());
    g.frames(4);  // 7 s: the load is asked for; the overlay is trimmed in the same handler
    EXPECT_EQ(g.scene(), "TrafficMainMenu");

    // Trimming happens before the switch: watch it on a splash whose load goes nowhere.
    Flow h;
    h.first = [&](World& w) {
        overlay = &w.createObject("2-2");
        for (const char* n : {"Frame", "Card", "CardText", "Extra"}) w.createObject(n, &overlay->transform());
        // Called while the scene is being built: the request is made inside start(), but the
        // switch waits for the next frame, which leaves the trimmed overlay to be looked at.
        w.createObject("Splash").addComponent<TrafficSplash>()->LoadNext();
    };
    h.start();
    // Only good until the next frame, whose scene switch takes the overlay's scene away.
    const Transform& t = overlay->transform();
    EXPECT_TRUE(t.child(0).object().activeSelf());
    EXPECT_FALSE(t.child(1).object().activeSelf());
    EXPECT_FALSE(t.child(2).object().activeSelf());
    EXPECT_TRUE(t.child(3).object().activeSelf());
    h.frames(1);
    EXPECT_EQ(h.scene(), "TrafficMainMenu");

    // No "2-2" at all: the load still happens.
    Flow k;
    k.first = [](World& w) { w.createObject("Splash").addComponent<TrafficSplash>()->LoadNext(); };
    k.start();
    k.frames(1);
    EXPECT_EQ(k.scene(), "TrafficMainMenu");
}

TEST(Overlays, LoadHidesItself3sAfterItIsFirstShownAndTheBackKeyHidesOnlyItsCarriers) {
    Flow f;
    Object *early = nullptr, *late = nullptr, *closer = nullptr, *other = nullptr;
    f.first = [&](World& w) {
        early = &w.createObject("Early");
        early->addComponent<load>();
        late = &w.createObject("Late");
        late->addComponent<load>();
        // Hidden before its first frame, so its 3 s must count from when it is shown at 1 s and
        // not from the scene's start.
        late->setActive(false);
        closer = &w.createObject("Language");
        closer->addComponent<GoAwayAtEscapeKey>();
        other = &w.createObject("Settings");
    };
    f.start();
    f.seconds(1);
    late->setActive(true);
    f.seconds(1.95f);
    EXPECT_TRUE(early->activeSelf());
    // Now at 3.05 s: the early one has had its 3 s, the late one only 2.05 s. One second more
    // brings the late one to 3.05 s as well.
    f.seconds(0.1f);
    EXPECT_FALSE(early->activeSelf());
    EXPECT_TRUE(late->activeSelf());
    f.seconds(1);
    EXPECT_FALSE(late->activeSelf());

    f.input.injectKey(Key::Escape, true);
    f.frames(1);
    EXPECT_TRUE(closer->activeSelf());  // a press is not a release
    f.input.injectKey(Key::Escape, false);
    f.frames(1);
    EXPECT_FALSE(closer->activeSelf());
    EXPECT_TRUE(other->activeSelf());
    EXPECT_EQ(f.scene(), "First");
    closer->setActive(true);  // shown again: armed again
    f.frames(1);
    EXPECT_TRUE(closer->activeSelf());
    f.input.injectKey(Key::Escape, true);
    // Press and release arrive with no frame between them; the release must still be noticed.
    f.input.injectKey(Key::Escape, false);
    f.frames(2);
    EXPECT_FALSE(closer->activeSelf());
}
