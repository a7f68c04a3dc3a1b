// Running scripts: frames, expectations, the store, calls and fields, input and recorded calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "automation_fixture.hpp"
#include "platform/automation/object_ref.hpp"

using namespace ds;
using namespace ds::test;

namespace {

// Builds the exact line the driver logs for a failed command: script name, line number, command
// text, then the reason. Tests compare it whole, so a change to any of those parts shows up.
std::string failed(int line, std::string_view text, std::string_view message) {
    return fmt::format("t.play:{}: {}: {}", line, text, message);
}

// Compares whole lines, so a line that merely contains the text does not count.
bool logged(std::string_view line) {
    const auto& lines = log::linesSinceMark();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One script line with the reason it should fail for. The line text also appears in the failure
// message, so spacing and quotes must match what the driver echoes.
struct LineCase {
    std::string line;
    std::string message;  // empty: the line passes
};

// Runs each one-line case on a fresh tree; `setup` fills in the world and host first.
template <class Setup>
void runCases(const std::vector<LineCase>& cases, Setup setup) {
    for (const LineCase& c : cases) {
        World w;
        FakeHost h;
        Tree t{};
        // The tree is built by a scene callback, not directly, so that the world has an active
        // scene named Yard. The callback fills t during loadSceneNow, and setup can then rely on
        // its pointers.
        w.addScene("Yard", [&](World& sw, Scene&) { t = buildTree(sw); });
        w.loadSceneNow("Yard");
        // Marked before setup and not again by runText, so a line that setup logs counts as
        // written since the mark.
        log::mark();
        setup(w, h, t);
        Outcome out = runText(w, h, c.line, false);
        if (c.message.empty()) {
            EXPECT_EQ(out.code, 0) << c.line << "\n  " << out.last;
        } else {
            EXPECT_EQ(out.code, 1) << c.line;
            EXPECT_EQ(out.last, failed(1, c.line, c.message));
        }
    }
}

}  // namespace

TEST(DriverFrames, OnlyLoadWaitAndFramesRunFramesAllUnscaled) {
    struct Case {
        const char* script;
        int frames;
    };
    // Waits become whole frames at 60 a second: 0.5 s is 30, 0.01 s is 0.6 of a frame and rounds
    // up to 1, and 0.008 s is 0.48 and rounds to 0. In the mixed script 2 + 6 + 1 gives 9. The
    // last script shows that input, calls, field changes, teleports, marks and screenshots take no
    // frame.
    for (const Case& c : {
             Case{"frames 7", 7},
             Case{"frames 0", 0},
             Case{"wait 0.5", 30},
             Case{"wait 0.01", 1},  // rounded, not truncated
             Case{"wait 0.008", 0},
             Case{"frames 2\nwait 0.1\nframes 1", 9},
             Case{"press Canvas/Panel/Buttons/Next\nset Manager size 3\nexpect field Manager size 3\n"
                  "call Manager Next\nteleport Manager CarStop\nmark\necho hi\nscreenshot a.png",
                  0},
         }) {
        World w;
        buildTree(w);
        w.setTimeScale(0);  // frames run on unscaled time
        FakeHost h;
        Outcome out = runText(w, h, c.script);
        EXPECT_EQ(out.code, 0) << c.script << "\n  " << out.last;
        // Three counts must agree: frames asked of the host, frames the world ran, and unscaled
        // time at 60 frames a second. The time scale of 0 would hold scaled time at zero.
        EXPECT_EQ(h.frames, c.frames) << c.script;
        EXPECT_EQ(w.time().frameCount, static_cast<std::uint64_t>(c.frames)) << c.script;
        EXPECT_NEAR(w.time().unscaledTime, c.frames / 60.0, 1e-6) << c.script;
    }
}

TEST(DriverFrames, TheFirstFailureStopsTheScript) {
    World w;
    FakeHost h;
    Outcome out = runText(w, h, "frames 2\n\n# why\nexpect scene Nope\nframes 5\n");
    EXPECT_EQ(out.code, 1);
    // No scene was loaded in this world, so the name found is empty.
    EXPECT_EQ(out.last, failed(4, "expect scene Nope", "expected scene \"Nope\", found \"\""));
    EXPECT_EQ(h.frames, 2);
}

TEST(DriverFrames, LoadRunsFramesUntilTheSceneIsActive) {
    World w;
    w.addScene("Menu", [](World& sw, Scene&) { sw.createObject("MenuRoot"); });
    w.addScene("Level2", [](World& sw, Scene&) { sw.createObject("Level2Root"); });
    w.loadSceneNow("Menu");
    FakeHost h;

    Outcome out = runText(w, h, "load Level2\nexpect scene Level2\nexpect active Level2Root");
    EXPECT_EQ(out.code, 0) << out.last;
    EXPECT_EQ(out.last, "script t.play: all 3 commands ran");
    // The scene change happens within a frame, so a load that succeeds costs one.
    EXPECT_EQ(h.frames, 1);

    // Loading the active scene again waits for the fresh copy.
    const auto loads = w.scenesLoaded();
    // The name of the active scene is already right before this load and cannot show that a new
    // copy came. The count of scenes loaded can, and it must rise by exactly one.
    EXPECT_EQ(runText(w, h, "load Level2").code, 0);
    EXPECT_EQ(w.scenesLoaded(), loads + 1);
    EXPECT_EQ(h.frames, 2);

    out = runText(w, h, "load Nope");
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.last, failed(1, "load Nope", "scene \"Nope\" is not in the build list"));
    // An unknown scene is refused before any frame is run, so the count does not move.
    EXPECT_EQ(h.frames, 2);

    h.advance = false;  // frames that never reach the world: the load cannot finish
    out = runText(w, h, "load Menu");
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.last,
              failed(1, "load Menu", "scene \"Menu\" not active after 600 frames (active: \"Level2\")"));
    // The two frames from the earlier loads stay in the count, and the failed load adds the full
    // limit before it gives up.
    EXPECT_EQ(h.frames, 2 + ScriptDriver::kLoadFrameLimit);
    out = runText(w, h, "load Level2");  // already active, but never loaded again
    // The name matches from the start here, so a driver that checked the name alone would pass
    // without a load.
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.last, failed(1, "load Level2", "scene \"Level2\" not loaded again after 600 frames"));
}

TEST(DriverExpect, EachExpectationPassesOrSaysWhatItFound) {
    // Each entry pairs a command with the reason it should give, or none if it passes. Ranges
    // include both ends. A float has a small tolerance by default, so 0.50005 matches 0.5 but 0.6
    // does not, while an int must match exactly unless the script gives a tolerance or range. For
    // positions, Canvas at the origin is √(1² + 5²) = 5.099 from CarStop, so the default of 0.01
    // fails and ~5.1 passes.
    const std::vector<LineCase> cases = {
        {"expect active Canvas/Panel/Title", ""},
        {"expect active Canvas/WinPanel/Title", "expected active, found inactive (Canvas/WinPanel/Title)"},
        {"expect inactive Canvas/WinPanel", ""},
        {"expect inactive Canvas", "expected inactive, found active (Canvas)"},
        {"expect active Canvas/Nope", "Canvas has no child named Nope"},

        {"expect text Title \"Level 1\"", ""},
        {"expect text Title \"Level 2\"", "expected \"Level 2\", found \"Level 1\""},
        {"expect text Canvas x", "no component of Canvas has a text field"},

        {"expect store best 3", ""},
        {"expect store best 3.0", ""},
        {"expect store best 4", "expected 4, found 3"},
        {"expect store best 3.00005", "expected 3.00005, found 3"},  // ints have no default tolerance
        {"expect store best 1..3", ""},
        {"expect store best 4..9", "expected 4..9, found 3"},
        {"expect store ratio 0.50005", ""},
        {"expect store ratio 0.6", "expected 0.6, found 0.5"},
        {"expect store ratio 0.6 ~0.1", ""},
        {"expect store ratio 0..0.5", ""},
        {"expect store tenth 0..0.1", ""},  // inclusive although 0.1f is a little more than 0.1
        {"expect store one 1.00005", ""},   // a float key holding 1 is still a float
        {"expect store none 1", "key missing"},
        {"expect nostore none", ""},
        {"expect nostore ratio", "expected no key, found 0.5"},

        {"expect field Manager size 3", ""},
        {"expect field Manager size 2", "expected 2, found 3"},
        {"expect field Manager ScriptLabel.size 7", ""},
        {"expect field Manager speed 2.5", ""},
        {"expect field Manager speed 2..3", ""},
        {"expect field Manager speed 2.4 ~0.05", "expected 2.4 ~0.05, found 2.5"},
        {"expect field Manager speed 2.4 ~0.1", ""},  // the edge of the tolerance counts
        {"expect field Manager on true", ""},
        {"expect field Manager on false", "expected false, found true"},
        {"expect field Manager on yes", "ScriptLevels.on is a bool; expected true or false, got \"yes\""},
        {"expect field Manager mode hard", ""},
        {"expect field Manager mode \"easy\"", "expected \"easy\", found \"hard\""},
        {"expect field Manager mode 1..2",
         "ScriptLevels.mode is a string; a tolerance or range compares numbers"},
        {"expect field Manager size lots", "ScriptLevels.size is a number; \"lots\" is not a number"},
        {"expect field Manager where 0",
         "ScriptLevels.where is a vector3; expect field compares numbers, bools and strings"},
        {"expect field Manager nope 1", "no component of Manager has a field nope"},
        {"expect field Manager ScriptLabel.mode x", "class ScriptLabel has no field mode"},
        {"expect field Canvas ScriptLabel.text x", "Canvas has no ScriptLabel component"},

        {"expect at @ScriptLevels.levels/0/0/0 CarStop", ""},
        {"expect at Canvas CarStop",
         "expected within 0.01 of Level0/Road/CarStop (1, 0, 5), found (0, 0, 0), 5.0990195 away"},
        {"expect at Canvas CarStop ~5.1", ""},

        {"expect scene Yard", ""},
        {"expect scene Menu", "expected scene \"Menu\", found \"Yard\""},
        {"expect timescale 0.5", ""},
        {"expect timescale 1", "expected 1, found 0.5"},
        {"expect volume 0.8", ""},
        {"expect volume 0..0.5", "expected 0..0.5, found 0.8"},

        {"expect log \"door opened\"", ""},
        {"expect log \"door closed\"", "no log line \"door closed\" since the mark (2 lines)"},
        {"expect nolog \"door closed\"", ""},
        {"expect nolog \"door opened\"", "log line \"door opened\" was written since the mark"},
        {"expect view Menu", ""},
        {"expect view Shop", "no screen view \"Shop\" since the mark (seen: \"Menu\")"},
        {"expect noview Shop", ""},
        {"expect noview Menu", "screen view \"Menu\" was shown since the mark"},
        {"expect adcall Banner", ""},
        {"expect adcall Banner 2", ""},
        {"expect adcall Banner 1", "expected Banner called 1 time since the mark, found 2 (seen: Banner 2)"},
        {"expect adcall Rewarded",
         "expected Rewarded called at least once since the mark, found 0 (seen: Banner 2)"},
        {"expect adcall Rewarded 0", ""},
        {"expect adshown \"primary interstitial\"", ""},
        {"expect adshown \"primary interstitial\" 2", ""},
        {"expect adshown \"video video\" 0", ""},
        {"expect adshown \"video video\"",
         "expected advert \"video video\" shown at least once since the mark, found 0 (shown: \"primary "
         "interstitial\", \"primary interstitial\")"},
        {"expect card \"second rewarded video\"", ""},
        {"expect card none", "expected advert card none, found \"second rewarded video\""},
        {"adclose", "the advert card is still counting down"},
        {"expect url https://example.org/privacy", ""},
        {"expect url \"https://example.org/terms\"",
         "address \"https://example.org/terms\" not opened since the mark (opened: "
         "\"https://example.org/privacy\")"},
    };
    // Setup runs afresh for each case, after the log mark, so no case sees changes made by
    // another.
    runCases(cases, [](World& w, FakeHost& h, Tree& t) {
        // The kind of each value matters: best is an int and the others are floats. The key named
        // one holds 1.0f so that kind, not a whole-number value, decides the tolerance.
        h.store = {{"best", 3}, {"ratio", 0.5f}, {"one", 1.0f}, {"tenth", 0.1f}};
        h.volume = 0.8f;
        h.views = {"Menu"};
        h.urls = {"https://example.org/privacy"};
        h.ads = {{"Banner", 2}};
        // The same advert twice: a count is the number of matching entries, and the failure
        // message lists both.
        h.shown = {"primary interstitial", "primary interstitial"};
        // cardClosable keeps its default of false, so the card can be seen but "adclose" is turned
        // down.
        h.card = "second rewarded video";
        w.setTimeScale(0.5f);
        // The label on the same object has size 7, so finding 3 proves that the bare field name
        // reached ScriptLevels.
        t.levels->size = 3;
        t.levels->speed = 2.5f;
        t.levels->on = true;
        t.levels->mode = "hard";
        log::info("door opened");
    });
}

TEST(DriverStore, SetsReadsAndDeletesThroughTheHost) {
    World w;
    FakeHost h;
    // Starts as a float so that the script's "store set" has to change the kind of an existing key
    // as well as its value.
    h.store["level"] = 1.5f;
    Outcome out = runText(w, h,
                          "store set coins 12\n"
                          "store setf volume 0.25\n"
                          "store set level 2\n"  // the other kind replaces the key
                          "expect store coins 12\n"
                          "expect store volume 0.25\n"
                          "expect store level 2 ~0\n"
                          "store del coins\n"
                          "expect nostore coins\n");
    EXPECT_EQ(out.code, 0) << out.last;
    EXPECT_FALSE(h.store.count("coins"));
    // Read straight from the host, so the kinds are checked too: std::get throws if a key holds
    // the other one.
    EXPECT_EQ(std::get<float>(h.store.at("volume")), 0.25f);
    EXPECT_EQ(std::get<int>(h.store.at("level")), 2);
}

TEST(DriverCall, ConvertsTheArgumentByTheMethodsKind) {
    World w;
    Tree t = buildTree(w);
    FakeHost h;
    Outcome out = runText(w, h,
                          "call Manager Next\n"
                          "call Manager Jump 3\n"
                          "call Manager Scale 0.5\n"
                          "call Manager Show false\n"
                          "call @ScriptLevels Pick Canvas/Panel/Title\n"
                          "call Manager ScriptLevels.Say \"hello there\"\n"
                          "expect log \"hello there\"\n");
    EXPECT_EQ(out.code, 0) << out.last;
    // Compares order and converted values together. Say is missing from the list because it writes
    // to the log, which the script checks itself.
    EXPECT_EQ(t.levels->calls, (std::vector<std::string>{"Next", "Jump 3", "Scale 0.5", "Show false",
                                                         "Pick Canvas/Panel/Title"}));

    // Nothing is coerced: 1.5 is not cut down to an int and 1 does not stand for true. An object
    // argument is looked up like any other reference, so an unknown name fails before the method
    // runs. Fail shows that an exception ends in a normal failure message with its text.
    runCases(
        {
            {"call Manager Jump", "ScriptLevels.Jump takes an int; none given"},
            {"call Manager Next 1", "ScriptLevels.Next takes no argument, got \"1\""},
            {"call Manager Jump 1.5", "ScriptLevels.Jump takes an int, got \"1.5\""},
            {"call Manager Scale fast", "ScriptLevels.Scale takes a float, got \"fast\""},
            {"call Manager Show 1", "ScriptLevels.Show takes a bool, got \"1\""},
            {"call Manager Pick Nobody", "ScriptLevels.Pick argument: no object named Nobody"},
            {"call Manager Fly", "no component of Manager has a method Fly"},
            {"call Manager ScriptLabel.Next", "class ScriptLabel has no method Next"},
            {"call Canvas ScriptLevels.Next", "Canvas has no ScriptLevels component"},
            {"call Manager Fail", "ScriptLevels.Fail threw: out of levels"},
            {"call Nobody Next", "no object named Nobody"},
        },
        [](World&, FakeHost&, Tree&) {});
}

TEST(DriverCall, SetConvertsTheValueByTheFieldsKind) {
    World w;
    Tree t = buildTree(w);
    FakeHost h;
    Outcome out = runText(w, h,
                          "set Manager size 4\n"  // the first component with the field
                          "set Manager ScriptLabel.size 9\n"
                          "set Manager speed 1.25\n"
                          "set Manager on true\n"
                          "set Manager mode \"very hard\"\n"
                          "set Title text \"Level 2\"\n"
                          "expect text Title \"Level 2\"\n");
    EXPECT_EQ(out.code, 0) << out.last;
    // The bare name changed ScriptLevels, while the 9 checked next needed the class name in front.
    // If both had gone to the first component, this would be 9.
    EXPECT_EQ(t.levels->size, 4);
    EXPECT_EQ(t.manager->getComponent<ScriptLabel>()->size, 9);
    EXPECT_EQ(t.levels->speed, 1.25f);
    EXPECT_TRUE(t.levels->on);
    EXPECT_EQ(t.levels->mode, "very hard");

    // A value that does not fit the field's kind is refused with the text as it was written.
    // Vectors and lists are refused whatever the value.
    runCases(
        {
            {"set Manager size 1.5", "ScriptLevels.size is an int; \"1.5\" does not fit"},
            {"set Manager speed fast", "ScriptLevels.speed is a float; \"fast\" does not fit"},
            {"set Manager on 1", "ScriptLevels.on is a bool; \"1\" does not fit"},
            {"set Manager where 1",
             "ScriptLevels.where is a vector3; set takes int, float, bool and string fields"},
            {"set Manager levels 1",
             "ScriptLevels.levels is a list of object reference; set takes int, float, bool and string "
             "fields"},
            {"set Manager nope 1", "no component of Manager has a field nope"},
        },
        [](World&, FakeHost&, Tree&) {});
}

TEST(DriverInput, GoesToTheHostAndTeleportMovesInWorldSpace) {
    World w;
    Tree t = buildTree(w);
    // Moves the parent of Title away from the origin so that local and world positions differ. A
    // teleport that wrote the target's position as a local one would land 10 units off.
    t.canvas->transform().setPosition({10, 0, 0});
    // Several objects have this name; the bare reference gives the one under Level0, as the
    // recorded tap path below confirms.
    Object* stop = resolveObjectRef(w, "CarStop", nullptr);
    // Turns the target so that a teleport which copied the position but not the rotation would be
    // noticed.
    stop->transform().setEulerAngles({0, 90, 0});
    FakeHost h;
    Outcome out = runText(w, h,
                          "press Canvas/Panel/Buttons/Next\n"
                          "tap CarStop\n"
                          "touch 2 down 10.5 20\n"
                          "touch 2 move 11 20\n"
                          "touch 2 up 11 20\n"
                          "key LeftShift down\n"
                          "key LeftShift up\n"
                          "net offline\n"
                          "net online\n"
                          "teleport Canvas/Panel/Title CarStop\n"
                          "expect at Title CarStop ~0.0001\n");
    EXPECT_EQ(out.code, 0) << out.last;
    // The host receives resolved objects, so the short name CarStop is recorded by its full path.
    // In the touch entries, down, move and up appear as the phase numbers 0, 1 and 3.
    EXPECT_EQ(h.inputs,
              (std::vector<std::string>{"press Canvas/Panel/Buttons/Next", "tap Level0/Road/CarStop",
                                        "touch 2 0 10.5 20", "touch 2 1 11 20", "touch 2 3 11 20",
                                        "key LeftShift down", "key LeftShift up", "offline", "online"}));
    // Sending input does not run a frame; a script that needs the world to react must ask for
    // frames itself.
    EXPECT_EQ(h.frames, 0);
    EXPECT_EQ(h.teleports, (std::vector<std::string>{"Canvas/Panel/Title"}));
    const Quat q = t.title->transform().rotation(), want = stop->transform().rotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and
    // its absolute value is compared.
    EXPECT_NEAR(std::fabs(glm::dot(q, want)), 1.0f, 1e-5f);
}

TEST(DriverRecorded, CountsAreSinceTheLastMark) {
    World w;
    buildTree(w);
    FakeHost h;
    Outcome out = runText(w, h,
                          "call Manager Ad\n"
                          "call Manager Say before\n"
                          "expect adcall Interstitial 1\n"
                          "mark\n"
                          "expect adcall Interstitial 0\n"
                          "expect nolog before\n"
                          "call Manager Ad\n"
                          "call Manager Ad\n"
                          "expect adcall Interstitial 2\n"
                          "expect adcall Interstitial 3\n");
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.last,
              failed(10, "expect adcall Interstitial 3",
                     "expected Interstitial called 3 times since the mark, found 2 (seen: Interstitial 2)"));
}

TEST(DriverDefaults, AHostWithoutServicesFailsClearlyAndScreenshotsAreSkipped) {
    struct Case {
        const char* line;
        const char* message;
    };
    World w;
    buildTree(w);
    // The base class used as it is, with nothing overridden, so the answers come from its
    // defaults.
    AutomationHost bare;
    // Missing services are named as such, but views, addresses and ad calls come back as empty
    // records and fail with "seen: none" or "opened: none". One world serves all the cases because
    // none of them gets as far as changing it.
    for (const Case& c : {
             Case{"press Canvas", "no on-screen controls in this build"},
             Case{"tap Canvas", "no pointer input in this build"},
             Case{"touch 1 down 0 0", "no touch input in this build"},
             Case{"key Escape down", "no keyboard input in this build"},
             Case{"net offline", "no network switch in this build"},
             Case{"store set k 1", "no settings store in this build"},
             Case{"expect store k 1", "no settings store in this build"},
             Case{"expect nostore k", "no settings store in this build"},
             Case{"expect volume 1", "no audio in this build"},
             Case{"expect view Menu", "no screen view \"Menu\" since the mark (seen: none)"},
             Case{"expect url x", "address \"x\" not opened since the mark (opened: none)"},
             Case{"expect adcall Banner",
                  "expected Banner called at least once since the mark, found 0 (seen: none)"},
         }) {
        Outcome out = runText(w, bare, c.line);
        EXPECT_EQ(out.code, 1) << c.line;
        EXPECT_EQ(out.last, failed(1, c.line, c.message));
    }
    // A screenshot that cannot be taken is skipped and still counts as a command that ran, so the
    // total is 5.
    Outcome out =
        runText(w, bare, "screenshot shots/level1.png\nframes 2\nteleport Manager CarStop\nmark\necho done");
    EXPECT_EQ(out.code, 0) << out.last;
    EXPECT_EQ(out.last, "script t.play: all 5 commands ran");
    EXPECT_EQ(w.time().frameCount, 2u);  // the default frame is the world's own
    // Run again alone because the "mark" in the longer script hides its own skip message from the
    // search below.
    runText(w, bare, "screenshot shots/level1.png");
    EXPECT_TRUE(logged("screenshot shots/level1.png skipped: headless run"));
}

TEST(DriverVerbs, EveryVerbThatParsesRuns) {
    // One line for each usage; none may reach a verb the driver does not know.
    const std::vector<std::string> lines = {
        "load Yard",
        "wait 0",
        "frames 0",
        "mark",
        "echo hi",
        "press Canvas",
        "tap Canvas",
        "touch 1 down 0 0",
        "key W up",
        "call Manager Next",
        "set Manager size 1",
        "teleport Manager Canvas",
        "store set k 1",
        "store setf k 1",
        "store del k",
        "net online",
        "net offline",
        "focus lost",
        "focus gained",
        "ads video empty",
        "adclose",
        "expect active Canvas",
        "expect inactive Canvas/WinPanel",
        "expect text Title \"Level 1\"",
        "expect store k 1",
        "expect nostore k",
        "expect field Manager size 0",
        "expect at Canvas Canvas",
        "expect scene Yard",
        "expect timescale 1",
        "expect volume 1",
        "expect log x",
        "expect nolog x",
        "expect view x",
        "expect noview x",
        "expect adcall x",
        "expect adshown x",
        "expect card none",
        "expect url x",
        "screenshot x.png",
    };
    std::set<std::string> verbs;
    for (const std::string& line : lines) {
        ScriptParseResult r = parseScript(line, "t.play");
        // Stops the test here on a parse error, since the next line reads the first command of the
        // result.
        ASSERT_TRUE(r.ok()) << line << ": " << r.errors[0].message;
        // A set, so lines that share a verb count once.
        verbs.insert(r.script.commands[0].verb);
        World w;
        w.addScene("Yard", [](World& sw, Scene&) { buildTree(sw); });
        w.loadSceneNow("Yard");
        FakeHost h;
        Outcome out = runText(w, h, line);
        // Checks that the driver knows the verb, not that the command succeeds: several lines,
        // such as "expect view x", are bound to fail on this host. The exit code is therefore not
        // looked at.
        EXPECT_EQ(out.last.find("cannot run it"), std::string::npos) << out.last;
    }
    // Ties the list above to the parser: a usage added there without a line here makes the sizes
    // differ.
    EXPECT_EQ(verbs.size(), scriptUsages().size());
}

TEST(DriverFile, RunsAFileAndNamesItInMessages) {
    World w;
    w.addScene("Menu", [](World& sw, Scene&) { sw.createObject("Menu Root"); });
    w.addScene("Level", [](World& sw, Scene&) { sw.createObject("Level Root"); });
    FakeHost h;
    // The macro must be a string literal, since it is joined to the rest of the path at compile
    // time.
    const std::string file = DS_TEST_FIXTURES "/automation/menu_to_level.play";
    // Marked by hand, because runText, which usually does it, is not used for files.
    log::mark();
    EXPECT_EQ(runScriptFile(w, h, file), 0);
    EXPECT_TRUE(logged("echo: menu is up"));
    // Messages carry the path as it was passed in, where text scripts carry the name given to
    // runScript.
    EXPECT_EQ(log::linesSinceMark().back(), "script " + file + ": all 6 commands ran");
    EXPECT_EQ(h.frames, 2 + 30);

    // An unreadable file gives 2, which keeps it apart from 1 for a command that failed.
    EXPECT_EQ(runScriptFile(w, h, "/no/such/dir/x.play"), 2);
    EXPECT_TRUE(logged("script /no/such/dir/x.play: cannot read the file"));
}
