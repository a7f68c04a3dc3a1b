#pragma once
// The warden's wardrobe: its five categories and the checks that keep a stored or scene-given
// item number on an item that exists.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/object.hpp"

class TrafficGameManager;

namespace wardrobe {

// The category words: the names of the figure's and the dresser's item groups, the worn-item
// keys and the stems of the owned flags.
inline constexpr std::array<std::string_view, 5> kCategories = {"Shirts", "Pents", "Tie", "Shoes", "Hats"};
// Items per category; the owned flags and the price lists count this many.
inline constexpr int kItems = 5;

bool isCategory(std::string_view word);

// `index` when it is an item of a list of `count`, else 0 with one warning naming `what`.
int itemOrFirst(int index, std::size_t count, std::string_view what);

// Shows item `index` of a group and hides the others. An index the group does not have shows
// item 0 with one warning; an empty group shows nothing and warns.
void showOnly(ds::Object& group, int index, std::string_view what);

// The level controller's price list of a category word; null for a word that is none of the five.
const std::vector<int>* pricesOf(const TrafficGameManager& gm, std::string_view word);
// The price of an item, or none when its category's list is empty (it cannot be bought). A list
// too short for the item prices it as item 0, with a warning.
std::optional<int> priceOf(const TrafficGameManager& gm, std::string_view word, int item);

}  // namespace wardrobe
