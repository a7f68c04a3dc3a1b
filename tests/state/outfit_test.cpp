/*
 * Dresses a fresh five-item group for each saved index and checks the returned index, the one
 * active child and the number of warnings naming the key; an empty group gives -1.
 */
#include "state/outfit.hpp"

#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

using namespace ds;

TEST(Outfit, WearsTheSavedItemAndAnItemThatDoesNotExistAsItemZeroWithOneWarning) {
    struct Case {
        int saved, worn;
        bool warned;
    };
    for (Case c : {Case{0, 0, false}, Case{3, 3, false}, Case{4, 4, false}, Case{5, 0, true}, Case{9, 0, true}, Case{-1, 0, true}}) {
        World w;
        Object& group = w.createObject("Shirts");
        // Everything starts hidden, so the item seen active later was switched on by wear(). Valid
        // indices are 0 to 4, which makes 5 the first one out of range.
        for (int i = 0; i < 5; ++i) w.createObject("Item" + std::to_string(i), &group.transform()).setActive(false);
        log::mark();
        EXPECT_EQ(outfit::wear(group, c.saved, "ShirtNo"), c.worn) << c.saved;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(group.transform().child(i).object().activeSelf(), i == c.worn) << c.saved << " item " << i;
        int warnings = 0;
        for (const auto& l : log::linesSinceMark()) warnings += l.find("\"ShirtNo\"") != std::string::npos;
        EXPECT_EQ(warnings, c.warned ? 1 : 0) << c.saved;
    }
    World w;
    Object& empty = w.createObject("Hats");
    EXPECT_EQ(outfit::wear(empty, 0, "HatNo"), -1) << "a group with no items shows nothing";
}
