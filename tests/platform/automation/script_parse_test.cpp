// Reading scripts: tokens, quotes and comments, and the message for every kind of malformed line.
#include <gtest/gtest.h>

#include <algorithm>

#include "automation_fixture.hpp"
#include "platform/automation/script.hpp"

using namespace ds;
using namespace ds::test;

// Feeds script text to parseScript and checks both results it can give: a list of commands, or
// errors that carry a line number and a message. A well-formed script shows how words, quotes and
// comments are split. A table of malformed lines then pins the exact wording of each message and
// of its formatted form. The last test goes through the driver with a world and a fake host, and
// shows that an error anywhere in a script stops it before the first frame.
TEST(ScriptParse, SplitsLinesIntoCommands) {
    const char* text =
        "# a comment line\n"
        "\n"
        "load   Level1   # trailing\r\n"
        "\techo \"a # not a comment\" and \"say \\\"hi\\\" \\\\o/\"\n"
        "expect text Canvas/Title \"\"\n"
        "expect store best 1..3\n"
        "expect field Manager mode \"1..3\"";
    ScriptParseResult r = parseScript(text, "t.play");
    ASSERT_TRUE(r.ok()) << r.errors[0].message;
    EXPECT_EQ(r.script.fileName, "t.play");
    const auto& c = r.script.commands;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].line, 3);
    // The kept text is the raw line with its inner spacing and trailing comment. Only the carriage
    // return of the Windows line ending is gone.
    EXPECT_EQ(c[0].text, "load   Level1   # trailing");
    EXPECT_EQ(c[0].verb, "load");
    EXPECT_EQ(c[0].args, (std::vector<std::string>{"Level1"}));
    EXPECT_EQ(c[1].line, 4);
    // Inside quotes a # is plain text and only two escapes are undone. Once C++ has read the
    // literal, the script holds say \"hi\" \\o/ and the parser turns that into say "hi" \o/.
    EXPECT_EQ(c[1].args, (std::vector<std::string>{"a # not a comment", "and", "say \"hi\" \\o/"}));
    EXPECT_EQ(c[1].quoted, (std::vector<bool>{true, false, true}));
    // The word after expect is folded into the verb, so the arguments start one word later than
    // they do for load or echo.
    EXPECT_EQ(c[2].verb, "expect text");
    EXPECT_EQ(c[2].args,
              (std::vector<std::string>{"Canvas/Title", ""}));  // an empty quoted string is an argument
    EXPECT_EQ(c[3].verb, "expect store");
    // The quoted flags run parallel to args, one for each argument. Here they are the only
    // difference between the bare 1..3 and the quoted "1..3" of the next command, whose text is
    // the same.
    EXPECT_EQ(c[3].quoted, (std::vector<bool>{false, false}));
    EXPECT_EQ(c[4].quoted, (std::vector<bool>{false, false, true}));
}

TEST(ScriptParse, MalformedLinesSayWhatIsWrong) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Two messages below end with this list, one for a bare expect and one for an unknown word
    // after it. Messages are compared whole, so a new expect word, or a changed order, has to be
    // repeated here.
    const std::string expectWords =
        "active, inactive, text, store, nostore, field, at, scene, timescale, volume, log, nolog, view, "
        "noview, "
        "adcall, adshown, card, url";
    // Each line breaks one rule only, because the loop demands exactly one error. Near neighbours
    // separate the checks: "frames 1.5" fails as a whole number, while "frames -1" is read as a
    // number and then fails the range check. "wait nan" must be refused even though common C
    // number parsers accept nan.
    const std::vector<Case> cases = {
        {"jump 3", "unknown command \"jump\""},
        {"press", "wrong number of arguments (usage: press REF)"},
        {"press A B", "wrong number of arguments (usage: press REF)"},
        {"mark now", "wrong number of arguments (usage: mark)"},
        {"frames 1.5", "\"1.5\" is not a whole number"},
        {"frames -1", "-1 is negative; a count is 0 or more"},
        {"wait soon", "\"soon\" is not a number"},
        {"wait nan", "\"nan\" is not a number"},
        {"wait -0.5", "-0.5 is negative; seconds are 0 or more"},
        {"touch 1 sideways 10 20", "unknown touch phase \"sideways\" (down, move, up)"},
        {"touch 1 down 10", "wrong number of arguments (usage: touch ID down|move|up X Y)"},
        {"touch one down 1 2", "\"one\" is not a whole number"},
        {"key ArrowLeft down",
         "unknown key \"ArrowLeft\" (Escape, Left, Right, Up, Down, Q, E, LeftShift, Space, W, A, S, D, Return, F11, Tab, "
         "C, F, G, H, I, P, R, X, Y, N, O, PadA, PadB, PadX, PadY, PadBack, PadStart, PadLeftShoulder, PadRightShoulder, "
         "PadLeftStick, PadRightStick, PadDPadUp, PadDPadDown, PadDPadLeft, PadDPadRight)"},
        {"key Space pressed", "unknown key state \"pressed\" (down, up)"},
        {"store put k 1", "unknown store word \"put\" (set, setf, del)"},
        {"store set k 1.5", "\"1.5\" is not a whole number"},
        {"store setf k x", "\"x\" is not a number"},
        {"net maybe", "unknown net word \"maybe\" (online, offline)"},
        {"expect", "expect needs one of: " + expectWords},
        {"expect visible Canvas", "unknown expect word \"visible\" (" + expectWords + ")"},
        {"expect store k", "wrong number of arguments (usage: expect store KEY VALUE [~TOL] | A..B)"},
        {"expect store k 3 4", "wrong number of arguments (usage: expect store KEY VALUE [~TOL] | A..B)"},
        {"expect store k 3..1", "range 3..1 runs backwards"},
        {"expect store k 1..x", "bad range \"1..x\" (write A..B with two numbers)"},
        {"expect store k 1..3 ~0.1", "a range takes no tolerance (1..3 ~0.1)"},
        {"expect store k 3 ~x", "bad tolerance \"~x\" (write ~ and a number of 0 or more)"},
        {"expect store k 3 ~-1", "bad tolerance \"~-1\" (write ~ and a number of 0 or more)"},
        {"expect timescale fast", "\"fast\" is not a number"},
        {"expect field Manager size many ~1", "\"many\" is not a number"},
        {"expect at A B 0.1", "expected a tolerance like ~0.1, got \"0.1\""},
        {"expect adcall Show -1", "-1 is negative; a count is 0 or more"},
        {"call Manager Jump 1 2", "wrong number of arguments (usage: call REF METHOD [ARG])"},
        {"call Manager Do.It.Now", "bad method name \"Do.It.Now\" (Method or Class.Method)"},
        {"set Manager 3d 1", "bad field name \"3d\" (field or Class.field)"},
        {"echo \"unterminated", "unterminated quote"},
        {"echo \"a\"b", "text right after a closing quote"},
        {"echo a\"b\"", "a quote in the middle of a word"},
        {"echo \"tab\\t\"", "unknown escape \\t in quotes (only \\\" and \\\\)"},
        {"press \"\"", "bad reference \"\": empty reference"},
        {"press @", "bad reference \"@\": a class name must follow @"},
        {"press @Gm.", "bad reference \"@Gm.\": a field name must follow the dot"},
        {"press @Gm.levels[2", "bad reference \"@Gm.levels[2\": unterminated [ (write [N])"},
        {"press @Gm.levels[-1]",
         "bad reference \"@Gm.levels[-1]\": bad index [-1] (write [N] with N 0 or more)"},
        {"press @Gm.levels]", "bad reference \"@Gm.levels]\": unexpected \"]\" after \"@Gm.levels\""},
        {"press /Canvas", "bad reference \"/Canvas\": a reference starts with a name or @Class, not /"},
        {"press Canvas/", "bad reference \"Canvas/\": the reference ends with /"},
        {"press Canvas//", "bad reference \"Canvas//\": a name must follow //"},
        {"press Canvas///Next", "bad reference \"Canvas///Next\": a name must follow //"},
        {"teleport Car Canvas/", "bad reference \"Canvas/\": the reference ends with /"},
    };
    for (const Case& c : cases) {
        ScriptParseResult r = parseScript("frames 1\n" + c.line + "  # why\n", "t.play");
        ASSERT_EQ(r.errors.size(), 1u) << c.line;
        EXPECT_EQ(r.errors[0].line, 2) << c.line;
        EXPECT_EQ(r.errors[0].message, c.message) << c.line;
        // The formatted error is file, line, raw text and message joined by colons. The raw text
        // includes the comment, so "mark now" is shown as t.play:2: mark now  # why: and then its
        // message.
        EXPECT_EQ(formatScriptError("t.play", r.errors[0]), "t.play:2: " + c.line + "  # why: " + c.message);
    }
}

TEST(ScriptParse, EveryMalformedLineIsReportedAndNothingRuns) {
    World w;
    FakeHost host;
    Outcome out = runText(w, host, "frames 3\nwait x\npress\nframes 3\n");
    EXPECT_EQ(out.code, 2);
    EXPECT_EQ(host.frames, 0);
    const auto& lines = log::linesSinceMark();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "t.play:2: wait x: \"x\" is not a number"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "t.play:3: press: wrong number of arguments (usage: press REF)"),
              lines.end());

    // A script built by hand is checked the same way before it runs.
    Script hand{"hand.play", {{1, "frames 2", "frames", {"2"}, {false}}, {2, "frames", "frames", {}, {}}}};
    // This script never went through parseScript, so run itself has to find that the second
    // command lacks its argument. Zero frames run shows that the check covers the whole script
    // before the valid first command starts.
    ScriptDriver driver(w, host);
    EXPECT_EQ(driver.run(hand), 2);
    EXPECT_EQ(driver.framesRun(), 0u);
}
