#include "platform/core/log.hpp"

#include <gtest/gtest.h>

#include <string>

using ds::log::printable;

// A message quotes what it was given (a script line, a file name, a key): whatever bytes those
// hold, the line printed is one line and a terminal shows it without acting on it.
TEST(Log, MessagesShowControlBytesEscapedAndKeepEveryLetter) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "scenes/s.json: A: unknown key \"actve\"", "scenes/s.json: A: unknown key \"actve\""},
        {"clear-screen sequence", "x.play:1: \x1b[2J\x1b[H", "x.play:1: \\x1b[2J\\x1b[H"},
        {"newline, tab, return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 CSI in UTF-8", "a\xc2\x9b" "2J", "a\\u009b2J"},
        {"bytes that are not UTF-8", "\xff\xfe ok \xc3", "\\xff\\xfe ok \\xc3"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"letters of every language", "Миссия: «Штраф» — café 日本 🚓", "Миссия: «Штраф» — café 日本 🚓"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.name;

    // What a script reads back is the same one line.
    ds::log::setEcho(false);
    ds::log::mark();
    ds::log::error("bad line: {}", "\x1b]0;title\x07");
    ds::log::setEcho(true);
    ASSERT_EQ(ds::log::linesSinceMark().size(), 1u);
    EXPECT_EQ(ds::log::linesSinceMark()[0], "bad line: \\x1b]0;title\\x07");
}
