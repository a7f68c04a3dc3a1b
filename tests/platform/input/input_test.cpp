/*
 * Checks that injected keys and touches are queued and become visible only when the next frame
 * runs, and that key names map both ways. The first test follows one key and one touch from press
 * through hold to release, one frame at a time.
 */
#include <gtest/gtest.h>

#include "platform/input/input.hpp"

using namespace ds;

TEST(Input, KeysAndTouchesTakeEffectAtTheStartOfTheNextFrame) {
    World w;
    auto& in = w.addSystem(std::make_unique<Input>());
    in.injectKey(Key::Escape, true);
    in.injectTouch(3, TouchPhase::Began, {100, 200});
    EXPECT_FALSE(in.key(Key::Escape));
    w.runFrame(1.f / 60.f);
    EXPECT_TRUE(in.key(Key::Escape));
    EXPECT_TRUE(in.keyDown(Key::Escape));
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    ASSERT_EQ(in.pointerEvents().size(), 1u);

    in.injectTouch(3, TouchPhase::Moved, {110, 190});
    in.injectTouch(3, TouchPhase::Moved, {120, 180});
    w.runFrame(1.f / 60.f);
    EXPECT_FALSE(in.keyDown(Key::Escape));  // held, not pressed again
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    // Both moves fall into one frame and merge: from (100, 200) to (120, 180) is (20, -20).
    EXPECT_EQ(in.touches()[0].delta, Vec2(20, -20));
    EXPECT_TRUE(in.pointerEvents().empty());

    in.injectKey(Key::Escape, false);
    in.injectTouch(3, TouchPhase::Ended, {120, 180});
    w.runFrame(1.f / 60.f);
    EXPECT_TRUE(in.backReleased());
    // An ended touch stays listed for the frame of its release and is gone in the next.
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    w.runFrame(1.f / 60.f);
    EXPECT_FALSE(in.backReleased());  // only in the frame of the release
    EXPECT_TRUE(in.touches().empty());
}

TEST(Input, KeyNamesRoundTripAndUnknownNamesAreRefused) {
    for (const char* n : {"Escape", "Left", "Right", "Up", "Down", "Q", "LeftShift", "Space", "W", "A", "S", "D"}) {
        auto k = keyFromName(n);
        ASSERT_TRUE(k) << n;
        EXPECT_STREQ(keyName(*k), n);
    }
    // Lookup is case sensitive.
    EXPECT_FALSE(keyFromName("escape"));
}
