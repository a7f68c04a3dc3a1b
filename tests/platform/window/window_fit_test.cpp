// A kept window size and place fitted to the screens the desktop has now.
#include <gtest/gtest.h>

#include "platform/window/window.hpp"

using namespace ds;

// Runs a table of kept window placements through fitWindowToScreens and compares the size and
// position that come back. A position without a value means the window is centred. Sizes that are
// too large shrink by one factor for both sides, and positions move only as far as needed to bring
// the window inside its screen.
TEST(WindowFit, AKeptWindowIsFittedToTheScreen) {
    const Rect laptop{{0, 0}, {1366, 740}};      // usable: below the top bar
    const Rect second{{1366, 0}, {1920, 1080}};  // a second screen to its right
    struct Case {
        const char* what;
        std::vector<Rect> screens;
        // For 2560 x 1440 on the laptop the height decides: 740 / 1440 gives a width of 1315.6,
        // cut to 1315. The overhanging window moves to 1366 - 1280 = 86 and 740 - 720 = 20.
        WindowPlacement wanted, want;
    } cases[] = {
        {"fits as it is", {laptop}, {{1280, 720}, Vec2(40, 10)}, {{1280, 720}, Vec2(40, 10)}},
        {"centred stays centred", {laptop}, {{800, 600}, std::nullopt}, {{800, 600}, std::nullopt}},
        {"larger than the screen: scaled down, shape kept", {laptop}, {{2560, 1440}, std::nullopt}, {{1315, 740}, std::nullopt}},
        {"kept from a larger screen, at its corner", {laptop}, {{1920, 1080}, Vec2(0, 0)}, {{1315, 740}, Vec2(0, 0)}},
        {"hanging over the right and bottom edges: moved on", {laptop}, {{1280, 720}, Vec2(600, 500)}, {{1280, 720}, Vec2(86, 20)}},
        {"on a screen that is gone: centred", {laptop}, {{1280, 720}, Vec2(2000, 100)}, {{1280, 720}, std::nullopt}},
        {"on the second screen: kept there", {laptop, second}, {{1600, 900}, Vec2(1500, 100)}, {{1600, 900}, Vec2(1500, 100)}},
        {"too big for the second screen it is on", {laptop, second}, {{3840, 2160}, Vec2(1400, 0)}, {{1920, 1080}, Vec2(1366, 0)}},
        {"no screen known: as kept", {}, {{1280, 720}, Vec2(5, 5)}, {{1280, 720}, Vec2(5, 5)}},
    };
    for (const Case& c : cases) {
        const WindowPlacement got = fitWindowToScreens(c.wanted, c.screens);
        EXPECT_EQ(got.size, c.want.size) << c.what;
        EXPECT_EQ(got.position.has_value(), c.want.position.has_value()) << c.what;
        // EXPECT does not stop the test, so both positions are checked again before they are read.
        if (got.position && c.want.position) {
            EXPECT_EQ(*got.position, *c.want.position) << c.what;
        }
    }
}
