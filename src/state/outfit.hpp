#pragma once
// Dressing the father from the saved wardrobe keys, shared by the wardrobe screen and the Family
// gameplay scene so that both wear the same thing. An outfit group is an object whose child i is
// item i of its category.
#include <string_view>

#include "platform/core/object.hpp"

namespace outfit {

// Switches on child `index` of the group. An index outside its children (only a hand-edited or
// foreign store holds one) wears item 0 instead, with one warning naming the key; the stored
// value is left as it is. A group with no children shows nothing. Returns the item worn, or -1.
int wear(ds::Object& group, int index, std::string_view key);

// Every child of the group switched off.
void takeOffAll(ds::Object& group);

}  // namespace outfit
