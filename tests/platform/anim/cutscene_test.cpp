/*
 * Plays cutscenes in a small world, in fixed 1/60 s frames or by setTime jumps, and checks what
 * their tracks did to the objects. The Stage fixture creates objects under the names the JSON
 * refers to; components on them count the enable hooks and signal calls that arrive, and a handler
 * counts the finishes. Tests that play build their own Stage, so the counts start at zero. The
 * parser tests need no world: they feed JSON text to parseCutscene and check the error text or the
 * interpolated positions.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/anim/cutscene_player.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

constexpr float kDt = 1.f / 60.f;

// Receives the signals. Hit counts calls, while Add sums its argument, so the total shows which
// cutscene fired and how often: 5 comes from intro.json and 100 from second.json, so 105 means
// once each.
class CutProbe : public Behaviour {
    DS_CLASS(CutProbe)
    int hits = 0, added = 0;
    void Hit() { ++hits; }
    void Add(int n) { added += n; }
};
// These strings are what a signal's "method" key names; a method left out here could not be called
// from a cutscene by that name.
void CutProbe::describe(ClassInfo<CutProbe>& c) { c.method("Hit", &CutProbe::Hit).method("Add", &CutProbe::Add); }
DS_REGISTER(CutProbe)

class CutWatch : public Behaviour {
    // Counts activations through the enable hooks. whenOff runs inside onDisable, after the count,
    // which lets a test act in the middle of the player's own work.
    DS_CLASS(CutWatch)
    int on = 0, off = 0;
    std::function<void()> whenOff;
    void onEnable() override { ++on; }
    void onDisable() override {
        ++off;
        if (whenOff) whenOff();
    }
};
void CutWatch::describe(ClassInfo<CutWatch>&) {}
DS_REGISTER(CutWatch)

std::string fixture(const char* name) { return std::string(DS_TEST_FIXTURES) + "/cutscenes/" + name; }

// Stage/Actor, Stage/Prop, Stage/Other (all inactive, watched), CamA (on), CamB (off), Director.
struct Stage {
    // Must stay the first member: the references below are initialised in declaration order from
    // this world, and add() also needs stage to exist already.
    World w;
    Object& stage = w.createObject("Stage");
    CutWatch& actor = add("Actor");
    CutWatch& prop = add("Prop");
    CutWatch& other = add("Other");
    Object& camA = w.createObject("CamA");
    Object& camB = w.createObject("CamB");
    Object& director = w.createObject("Director");
    CutProbe& probe = *director.addComponent<CutProbe>();
    CutscenePlayer& player = *director.addComponent<CutscenePlayer>();
    int finished = 0;

    Stage() {
        // One camera on and one off, so both a switch during the cutscene and the return to the
        // earlier state can be seen.
        camB.setActive(false);
        // The handler holds this, so a Stage must stay where it was built and not be copied or
        // moved.
        player.onFinished.addHandler([this] { ++finished; });
    }
    CutWatch& add(const char* name) {
        Object& o = w.createObject(name, &stage.transform());
        // Deactivated before the watch is added, so the counters still read 0 when a test starts
        // and the first activation gives on == 1.
        o.setActive(false);
        return *o.addComponent<CutWatch>();
    }
    // Stops at the first frame at or past t, so the time may overshoot by up to one step; tests
    // compare against player.time() for that reason. It also returns when playback ends, which
    // makes runTo(10) mean "to the end". It needs a running clock: at time scale 0 the time never
    // reaches t.
    void runTo(float t) {
        while (player.playing() && player.time() < t) w.runFrame(kDt);
    }
    std::shared_ptr<const CutsceneAsset> load(const char* name) {
        CutsceneLoad l = loadCutscene(fixture(name));
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        // After a failure the caller gets a null asset.
        EXPECT_TRUE(l.asset) << l.error;
        return l.asset;
    }
};

}  // namespace

TEST(Cutscene, SwitchesObjectsFiresItsSignalsAndEnds) {
    Stage s;
    ASSERT_TRUE(s.player.play(s.load("intro.json")));
    EXPECT_FLOAT_EQ(s.player.duration(), 3);
    s.w.runFrame(kDt);
    EXPECT_EQ(s.player.time(), 0);  // the frame of play() does not advance it

    s.runTo(0.6f);
    EXPECT_TRUE(s.actor.object().activeSelf());
    EXPECT_EQ(s.actor.on, 1);  // through setActive, so its hooks ran
    // The actor moves 2 units per second here, so a stop at 0.6 s gives x = 1.2; using the real
    // time absorbs the overshoot of runTo.
    EXPECT_NEAR(s.actor.transform().localPosition().x, 2 * s.player.time(), 1e-4);
    EXPECT_EQ(s.probe.hits, 0);

    s.runTo(1.6f);
    EXPECT_EQ(s.probe.hits, 1);
    EXPECT_TRUE(s.prop.object().activeSelf());
    EXPECT_TRUE(s.camB.activeSelf());
    EXPECT_FALSE(s.camA.activeSelf());

    s.runTo(2.1f);
    EXPECT_FALSE(s.actor.object().activeSelf());
    EXPECT_EQ(s.actor.off, 1);

    s.runTo(10);
    EXPECT_FALSE(s.player.playing());
    EXPECT_TRUE(s.player.finished());
    EXPECT_EQ(s.finished, 1);
    // One Hit comes from the signal at 1 s and one from the signal at 3 s, the length itself. The
    // 5 below comes from the Add at 2.5 s.
    EXPECT_EQ(s.probe.hits, 2);  // the signal at the very end too
    EXPECT_EQ(s.probe.added, 5);
    // After it: Prop kept as at the end, the cameras as before, the actor at its last key.
    EXPECT_TRUE(s.prop.object().activeSelf());
    EXPECT_TRUE(s.camA.activeSelf());
    EXPECT_FALSE(s.camB.activeSelf());
    EXPECT_FLOAT_EQ(s.actor.transform().localPosition().x, 4);
    // A finished player must hold its time; another frame may not fire the end signal again.
    const float end = s.player.time();
    s.w.runFrame(kDt);
    EXPECT_EQ(s.player.time(), end);
    EXPECT_EQ(s.probe.hits, 2);
}

TEST(Cutscene, SkippingForwardFiresThePassedSignalsOnceEach) {
    Stage s;
    s.player.play(s.load("intro.json"));
    s.runTo(0.6f);
    s.player.setTime(2.6f);  // past the signals at 1 and 2.5, and past the actor's interval
    // The jump from 0.6 to 2.6 crosses the Hit at 1 s and the Add at 2.5 s, and both fire inside
    // setTime, with no frame run.
    EXPECT_EQ(s.probe.hits, 1);
    EXPECT_EQ(s.probe.added, 5);
    EXPECT_FALSE(s.actor.object().activeSelf());
    EXPECT_TRUE(s.prop.object().activeSelf());
    EXPECT_TRUE(s.camB.activeSelf());
    s.player.setTime(2);  // skip pressed again: to 1 s before the end, nothing fires twice
    EXPECT_EQ(s.probe.added, 5);
    s.runTo(10);
    // Only the Hit at the end is new, 1 + 1 = 2. The Add at 2.5 s has already fired and stays at
    // 5.
    EXPECT_EQ(s.probe.hits, 2);
    EXPECT_EQ(s.probe.added, 5);
    EXPECT_EQ(s.finished, 1);

    // A jump to the end finishes at once.
    s.player.play(s.load("intro.json"));
    // A new play() makes the signals due again, so this jump adds both Hits, 2 + 2 = 4. The time
    // stops at the length, 3, not at 99.
    s.player.setTime(99);
    EXPECT_TRUE(s.player.finished());
    EXPECT_EQ(s.probe.hits, 4);
    EXPECT_EQ(s.finished, 2);
    s.player.setTime(1);  // not playing: ignored
    EXPECT_FLOAT_EQ(s.player.time(), 3);
}

TEST(Cutscene, ASecondCutsceneReplacesTheFirst) {
    Stage s;
    s.player.play(s.load("intro.json"));
    s.runTo(1.6f);
    ASSERT_TRUE(s.actor.object().activeSelf());
    ASSERT_TRUE(s.camB.activeSelf());

    s.player.play(s.load("second.json"));
    // The first one's tracks let go: its actor hidden, its cameras as they were.
    EXPECT_FALSE(s.actor.object().activeSelf());
    EXPECT_TRUE(s.camA.activeSelf());
    EXPECT_FALSE(s.camB.activeSelf());
    // The state at time 0 is applied by play() itself: no frame has run since the call.
    EXPECT_TRUE(s.other.object().activeSelf());
    EXPECT_FLOAT_EQ(s.player.duration(), 1);
    EXPECT_EQ(s.player.time(), 0);

    s.runTo(10);
    // This is the Hit from 1 s, fired before the replacement at 1.6 s. The first cutscene's Add
    // and its end Hit are dropped with it.
    EXPECT_EQ(s.probe.hits, 1);      // the first one's later signals never fire
    EXPECT_EQ(s.probe.added, 100);
    EXPECT_EQ(s.finished, 1);        // only the second one finished
    EXPECT_FALSE(s.other.object().activeSelf());
}

TEST(Cutscene, HooksAndSignalsMayStartTheNextCutscene) {
    Stage s;
    auto intro = s.load("intro.json");
    // Other going off as the first one ends starts the next, from inside the end step.
    s.player.play(s.load("second.json"));
    // Calls play() from inside onDisable while the player is still ending the previous cutscene,
    // so the end step has to cope with its current asset changing under it.
    s.other.whenOff = [&] { s.player.play(intro); };
    // 1 s is the whole length of second.json, so this call ends it, switches Other off and thereby
    // starts the intro.
    s.player.setTime(1);
    EXPECT_EQ(s.other.off, 1);
    EXPECT_EQ(s.player.current(), intro.get());
    EXPECT_TRUE(s.player.playing());
    EXPECT_EQ(s.finished, 1);  // the first one still reports its end
    EXPECT_EQ(s.probe.added, 100);
    // Dropped so that a later switch-off of Other cannot start the intro again; the lambda refers
    // to this test's locals.
    s.other.whenOff = nullptr;
    s.runTo(10);
    EXPECT_EQ(s.finished, 2);
    EXPECT_EQ(s.probe.added, 105);

    // A signal that replaces the running cutscene: the rest of the old one's signals never fire.
    const char* text = R"({"length": 2, "tracks": [{"type": "signals", "signals": [
        {"time": 1, "target": "Director", "method": "PlayFile", "arg": "SECOND"},
        {"time": 1, "target": "Director", "method": "Hit"}]}]})";
    std::string json = text;
    // 6 is the length of the placeholder SECOND. The path goes into the JSON unescaped, so it must
    // hold no quotes or backslashes.
    json.replace(json.find("SECOND"), 6, fixture("second.json"));
    CutsceneLoad l = parseCutscene(json, "chain.json");
    ASSERT_TRUE(l.asset) << l.error;
    const int hits = s.probe.hits;
    s.player.play(l.asset);
    // Both signals are due at 1 s and fire in list order. PlayFile comes first and replaces the
    // asset, so the Hit behind it must be dropped. The new cutscene starts at 0 and does not
    // inherit the rest of the jump.
    s.player.setTime(1.5f);
    EXPECT_EQ(s.probe.hits, hits);
    EXPECT_FLOAT_EQ(s.player.duration(), 1);
    EXPECT_EQ(s.player.time(), 0);
}

TEST(Cutscene, HoldsStillAtTimeScaleZeroAndStopsWithoutItsRemainingSignals) {
    Stage s;
    s.player.play(s.load("intro.json"));
    s.runTo(0.6f);
    const float t = s.player.time();
    s.w.setTimeScale(0);
    // A fixed number of frames, since runTo would never return while the time stands still.
    for (int i = 0; i < 60; ++i) s.w.runFrame(kDt);
    EXPECT_EQ(s.player.time(), t);
    s.w.setTimeScale(1);
    s.player.stop();
    EXPECT_FALSE(s.player.playing());
    EXPECT_FALSE(s.player.finished());
    EXPECT_FALSE(s.actor.object().activeSelf());
    // 300 frames are 5 s, well past the 3 s length, so any signal or finish left over after stop()
    // would show up in the sum below.
    for (int i = 0; i < 300; ++i) s.w.runFrame(kDt);
    EXPECT_EQ(s.probe.hits + s.probe.added + s.finished, 0);
}

TEST(Cutscene, AMalformedFileIsOneClearLineAndPlaysNothing) {
    Stage s;
    log::mark();
    EXPECT_FALSE(s.player.playFile(fixture("malformed.json")));
    ASSERT_EQ(log::linesSinceMark().size(), 1u);
    const std::string& line = log::linesSinceMark()[0];
    EXPECT_NE(line.find("malformed.json: line 4, column 35"), std::string::npos) << line;
    EXPECT_FALSE(s.player.playing());
    EXPECT_EQ(s.player.current(), nullptr);
    s.w.runFrame(kDt);
    EXPECT_FALSE(s.actor.object().activeSelf());

    // The same file named by a scene field stops the scene with that message.
    const FieldInfo& f = s.player.classDesc().field("asset");
    // A field setter returns its error as text and an empty string on success, so the caller
    // decides what to do with it.
    EXPECT_NE(f.set(s.player, Value(fixture("malformed.json"))).find("line 4, column 35"), std::string::npos);
    EXPECT_NE(f.set(s.player, Value(fixture("missing.json"))).find("cannot read"), std::string::npos);
    EXPECT_EQ(f.set(s.player, Value(fixture("second.json"))), "");
    // The bound Play method plays the field's asset.
    s.player.classDesc().method("Play").call(s.player, {});
    // The last successful set left second.json in the field, and that cutscene switches Other on
    // at time 0.
    EXPECT_TRUE(s.other.object().activeSelf());
}

TEST(Cutscene, ContentErrorsNameWhereInTheFile) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"[1]", "f.json: the file: expected an object"},
        {R"({"tracks": []})", "the file: missing \"length\""},
        {R"({"length": 0, "tracks": []})", "length: the length must be above 0"},
        {R"({"length": 1, "tracks": [], "speed": 2})", "unknown key \"speed\""},
        {R"({"length": 1, "tracks": [{"type": "sound"}]})", "tracks[0].type: unknown track type \"sound\""},
        {R"({"length": 1, "tracks": [{"type": "activation", "object": "A", "intervals": [[0.5, 0.2]]}]})",
         "tracks[0].intervals[0]: the interval ends before it starts"},
        {R"({"length": 2, "tracks": [{"type": "transform", "object": "A", "times": [0, 1], "positions": [[0,0,0]]}]})",
         "tracks[0].positions: 1 keys for 2 times"},
        {R"({"length": 2, "tracks": [{"type": "transform", "object": "A", "times": [1, 0], "positions": [[0,0,0],[1,1,1]]}]})",
         "tracks[0].times[1]: times must not go backwards"},
        {R"({"length": 2, "tracks": [{"type": "signals", "signals": [{"time": 3, "target": "A", "method": "M"}]}]})",
         "tracks[0].signals[0].time: the time is beyond the length"},
        {R"({"length": 2, "tracks": [{"type": "activation", "object": "A", "intervals": [], "after": "later"}]})",
         "tracks[0].after: expected \"inactive\", \"active\", \"keep\" or \"revert\""},
        {"{\n  \"length\": 2,\n  \"tracks\": [\n", "f.json: line 4, column 1: not valid JSON"},
        {R"({"length": 2, "tracks": [{"type": "activation", "object": "A", "object": "B", "intervals": []}]})",
         "f.json: not valid JSON: the key \"object\" appears twice in tracks[0]"},
    };
    for (const Case& c : cases) {
        CutsceneLoad l = parseCutscene(c.text, "f.json");
        EXPECT_FALSE(l.asset) << c.text;
        EXPECT_NE(l.error.find(c.want), std::string::npos) << c.text << "\n  gave: " << l.error;
    }
}

TEST(Cutscene, TransformKeysInterpolateLinearlyOrSmoothly) {
    const char* text = R"({"length": 4, "tracks": [
        {"type": "transform", "object": "A", "times": [0, 1, 3], "positions": [[0,0,0], [1,0,0], [5,0,0]]},
        {"type": "transform", "object": "A", "times": [0, 1, 3], "positions": [[0,0,0], [1,0,0], [5,0,0]],
         "interpolation": "smooth"}]})";
    CutsceneLoad l = parseCutscene(text, "t.json");
    ASSERT_TRUE(l.asset) << l.error;
    const TransformTrack& lin = l.asset->transforms[0];
    const TransformTrack& smooth = l.asset->transforms[1];
    // Between the keys (1 s, x 1) and (3 s, x 5), t = 2 is halfway, so x = 1 + 0.5 * 4 = 3. At t =
    // 4, past the last key, the position holds at 5.
    struct Case {
        float t, linear;
    } cases[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {2, 3}, {3, 5}, {4, 5}};
    for (const Case& c : cases) {
        EXPECT_NEAR(lin.positionAt(c.t).x, c.linear, 1e-5) << c.t;
        if (c.t == 0 || c.t == 1 || c.t >= 3) {
            EXPECT_NEAR(smooth.positionAt(c.t).x, c.linear, 1e-5) << c.t;  // through every key
        }
    }
    // Through the middle key the smooth curve keeps going (no stop at the key), unlike a per-key ease.
    const float before = smooth.positionAt(0.99f).x, after = smooth.positionAt(1.01f).x;
    // Linear motion covers 0.01 + 0.02 = 0.03 in this window. A smoothstep ease stopping at the
    // key would cover only about 0.0006, so 0.01 tells the two apart.
    EXPECT_GT(after - before, 0.01f);
}

TEST(Cutscene, UnknownObjectsAreNamedAndTheRestStillPlays) {
    Stage s;
    const char* text = R"({"length": 1, "tracks": [
        {"type": "activation", "object": "Stage/Nobody", "intervals": [[0, 1]]},
        {"type": "activation", "object": "Other", "intervals": [[0, 1]]},
        {"type": "signals", "signals": [{"time": 0, "target": "Director", "method": "Fly"}]}]})";
    CutsceneLoad l = parseCutscene(text, "u.json");
    ASSERT_TRUE(l.asset) << l.error;
    s.player.bindingRoot = &s.stage;  // paths start under Stage
    log::mark();
    s.player.play(l.asset);
    const auto& lines = log::linesSinceMark();
    // One line for each name that did not resolve, in track order. Other is found because it is a
    // direct child of the binding root, and its track plays despite the two failures.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("u.json: an activation track names \"Stage/Nobody\", which is not in the scene under Stage"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("u.json: a signal names \"Director\""), std::string::npos) << lines[1];
    EXPECT_TRUE(s.other.object().activeSelf());
}
