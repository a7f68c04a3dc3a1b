#pragma once
// The ten items of the chores and how the father takes each: in one hand (the "Pick" flag, in his
// hand 1.5 s later) or in both arms (the "PickUp" flag, 2 s, and he walks holding it).
#include <array>
#include <string_view>

namespace family {

struct ItemKind {
    const char* name;
    bool twoArm;       // carried before his chest; sets GameManager::holding when it reaches him
    const char* flag;  // the father's animation flag while he picks it up
    float delay;       // seconds from the press to the item in his hands (0: no hand-over step)
};

const std::array<ItemKind, 10>& items();
// The row of an item name, or null for any other name.
const ItemKind* itemKind(std::string_view name);

}  // namespace family
