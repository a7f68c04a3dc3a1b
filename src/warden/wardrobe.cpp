// The wardrobe booth of the Warden levels: tapping an item previews it on the booth's figure and
// offers to wear it (owned) or to buy it (not owned); closing the booth dresses the warden again.
#include "warden/wardrobe.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/services/prefs.hpp"
#include "platform/ui/text.hpp"
#include "state/keys.hpp"
#include "warden/refs.hpp"
#include "warden/stuff_checker.hpp"
#include "warden/traffic_game_manager.hpp"

using ds::Prefs::getInt;
using ds::Prefs::setInt;
using warden::childOf;

namespace wardrobe {

// The match is exact and case-sensitive. Stuff_Fun, Select_Stuff and Buy_Stuff ask this before
// they build a preference key from a word, so a figure group outside the five can be previewed but
// is neither sold nor stored.
bool isCategory(std::string_view word) {
    return std::find(kCategories.begin(), kCategories.end(), word) != kCategories.end();
}

// For a count of 5, index 4 comes back as 4, while 5 and -1 both come back as 0. A count of 0 also
// gives 0, which is no valid index, so callers have to rule out an empty list first, as showOnly
// and priceOf do.
int itemOrFirst(int index, std::size_t count, std::string_view what) {
    if (index >= 0 && static_cast<std::size_t>(index) < count) return index;
    ds::log::warn("{}: item {} does not exist ({} items): item 0 instead", what, index, count);
    return 0;
}

void showOnly(ds::Object& group, int index, std::string_view what) {
    ds::Transform& t = group.transform();
    // Hiding the whole group first means nobody has to remember which item was showing before.
    for (ds::Transform* c : t.children()) c->object().setActive(false);
    if (t.childCount() == 0) {
        ds::log::warn("{}: {} has no items to show", what, group.path());
        return;
    }
    t.child(static_cast<std::size_t>(itemOrFirst(index, t.childCount(), what))).object().setActive(true);
}

// The result points into the controller itself, so it lives only as long as the controller does. A
// word in kCategories needs a branch here, because the check in describeWardrobe dereferences the
// result without testing it.
const std::vector<int>* pricesOf(const TrafficGameManager& gm, std::string_view word) {
    if (word == "Shirts") return &gm.ShirtsPrices;
    if (word == "Pents") return &gm.PentsPrices;
    if (word == "Tie") return &gm.TiePrices;
    if (word == "Shoes") return &gm.ShoesPrices;
    if (word == "Hats") return &gm.HatsPrices;
    return nullptr;
}

// An unknown word gives none silently, an empty list gives none with a warning. With a list of
// 100, 200, 300, item 2 costs 300 and item 4 falls back to 100.
std::optional<int> priceOf(const TrafficGameManager& gm, std::string_view word, int item) {
    const std::vector<int>* list = pricesOf(gm, word);
    if (!list) return std::nullopt;
    if (list->empty()) {
        ds::log::warn("{}Prices is empty: item {} cannot be bought", word, item);
        return std::nullopt;
    }
    return (*list)[static_cast<std::size_t>(itemOrFirst(item, list->size(), std::string(word) + "Prices"))];
}

}  // namespace wardrobe

using wardrobe::priceOf;
using wardrobe::pricesOf;

namespace {

// The booth panel's children that the shop switches.
constexpr std::size_t kWearBtn = 6, kBuyBtn = 7, kPriceTag = 8;

// Looks at the figure's direct children only and takes the first whose name equals the word.
ds::Object* groupOf(ds::Object& figure, std::string_view word) {
    for (ds::Transform* c : figure.transform().children())
        if (c->object().name() == word) return &c->object();
    return nullptr;
}

}  // namespace

// Previews an item, chooses the buttons from its owned flag and price, and remembers it for
// Select_Stuff and Buy_Stuff. Both early returns come before anything is changed, so after a
// refused tap those two still act on the item chosen before.
void TrafficGameManager::Stuff_Fun(int a, const std::string& obj) {
    ds::Object& figure = childOf(*col, 1);
    ds::Object* group = groupOf(figure, obj);
    // A button set up for a group the figure does not have, or an item it does not hold, is a
    // scene fault: say so and leave the booth as it is.
    if (!group) {
        ds::log::warn("item button {} {}: the booth's figure {} has no group \"{}\"", obj, a, figure.path(), obj);
        return;
    }
    // Checked here although showOnly has its own fallback: that one would show item 0 while
    // stuff_Index kept the number that was asked for.
    if (a < 0 || static_cast<std::size_t>(a) >= group->transform().childCount()) {
        ds::log::warn("item button {} {}: {} has no item {}", obj, a, group->path(), a);
        return;
    }
    wardrobe::showOnly(*group, a, "the booth's figure");
    // The three are switched off first and the branches below only switch on. An item without a
    // price, or a group that is no category, therefore ends with none of them showing.
    childOf(*CustomizationPanel, kBuyBtn).setActive(false);
    childOf(*CustomizationPanel, kPriceTag).setActive(false);
    childOf(*CustomizationPanel, kWearBtn).setActive(false);
    if (wardrobe::isCategory(obj)) {
        // Only the value 1 counts as owned. An owned item gets the wear button; one not owned and
        // priced 500 gets the buy button and a tag reading 500.
        if (getInt(keys::wardenOwned(obj, a)) == 1) {
            childOf(*CustomizationPanel, kWearBtn).setActive(true);
        } else if (std::optional<int> price = priceOf(*this, obj, a)) {
            childOf(*CustomizationPanel, kBuyBtn).setActive(true);
            ds::Object& tag = childOf(*CustomizationPanel, kPriceTag);
            tag.setActive(true);
            warden::need<ds::Text>(childOf(tag, 0)).setText(std::to_string(*price));
        }
    }
    // Stored last, once the item is known to exist.
    stuff_Index = a;
    stuff_name = obj;
}

// The category word is itself the key of the worn item, so choosing shirt 2 stores 2 under
// "Shirts". Stuff_Fun puts the wear button up only for an owned item.
void TrafficGameManager::Select_Stuff() {
    if (wardrobe::isCategory(stuff_name)) setInt(stuff_name, stuff_Index);
    childOf(*CustomizationPanel, kWearBtn).setActive(false);
}

void TrafficGameManager::Buy_Stuff() {
    if (wardrobe::isCategory(stuff_name)) {
        // Priced by the same function that filled the tag, so a fallback to item 0's price charges
        // what the tag showed.
        if (std::optional<int> price = priceOf(*this, stuff_name, stuff_Index)) {
            const int cash = getInt(keys::Cash);
            // Having exactly the price is enough: 500 cash buys an item for 500 and leaves 0.
            if (cash < *price) {
                NotEnoughCashPanel->setActive(true);
            } else {
                // A bought item is also worn at once, so it needs no press of the wear button
                // afterwards.
                setInt(keys::wardenOwned(stuff_name, stuff_Index), 1);
                setInt(stuff_name, stuff_Index);
                setInt(keys::Cash, cash - *price);
                childOf(*CustomizationPanel, kBuyBtn).setActive(false);
                childOf(*CustomizationPanel, kPriceTag).setActive(false);
            }
        }
    }
    showCashEverywhere();
}

// Buy_Stuff calls this whether or not the purchase went through. The label and the panel are both
// optional here, and child 9 is reached only when the panel has at least ten children.
void TrafficGameManager::showCashEverywhere() {
    const std::string cash = std::to_string(getInt(keys::Cash));
    if (Cash) Cash->setText(cash);
    if (CustomizationPanel && CustomizationPanel->transform().childCount() > 9) {
        ds::Object& tag = childOf(*CustomizationPanel, 9);
        if (tag.transform().childCount() > 0) warden::need<ds::Text>(childOf(tag, 0)).setText(cash);
    }
}

// Hands the view back from the booth to the player. On levels other than 0 it ends at the early
// return; level 0 goes on to the mission text and the uniform.
void TrafficGameManager::CustomizeBackFunc() {
    Player->setActive(true);  // the dresser shows what he wears
    childOf(*col, 1).setActive(false);
    childOf(*col, 3).setActive(false);
    playerCam->setActive(true);
    Player_Cnt_ActiveFalse(true);
    CustomizationPanel->setActive(false);
    childOf(*CustomizationPanel, 0).setActive(false);
    if (currentLevel != 0) return;
    // The first level sends him to work in the uniform: shirt 1, trousers 1 and shoes 0,
    // whatever was chosen.
    showMission("Take your Bike to Police Station !!");
    // Shirt and trousers are written only when they differ from 1, the shoes in any case. The keys
    // have to be set before Dress runs, since it reads them.
    if (getInt(keys::Shirts) != 1) setInt(keys::Shirts, 1);
    if (getInt(keys::Pents) != 1) setInt(keys::Pents, 1);
    setInt(keys::Shoes, 0);
    // Dressed afresh from the keys, so nothing chosen before (a bought shirt 3, say) stays on
    // beside the uniform.
    if (auto* dresser = Player->getComponentInChildren<Stuff_Checker>(true)) dresser->Dress();
}

void TrafficGameManager::describeWardrobe(ds::ClassInfo<TrafficGameManager>& c) {
    using T = TrafficGameManager;
    c.field("NotEnoughCashPanel", &T::NotEnoughCashPanel)
        .field("ShirtsPrices", &T::ShirtsPrices)
        .field("PentsPrices", &T::PentsPrices)
        .field("TiePrices", &T::TiePrices)
        .field("ShoesPrices", &T::ShoesPrices)
        .field("HatsPrices", &T::HatsPrices)
        .field("stuff_Index", &T::stuff_Index)
        .field("stuff_name", &T::stuff_name)
        .method("Select_Stuff", &T::Select_Stuff)
        .method("Buy_Stuff", &T::Buy_Stuff)
        .check([](const T& gm, std::vector<ds::FieldFault>& faults) {
            // Reports one fault for a list whose length is not 5: three tie prices give "has 3
            // prices for the 5 items of "Tie"". In play, items 3 and 4 of that list would be
            // priced as item 0.
            for (std::string_view word : wardrobe::kCategories) {
                const std::vector<int>& list = *pricesOf(gm, word);
                if (list.size() != static_cast<std::size_t>(wardrobe::kItems))
                    faults.push_back({std::string(word) + "Prices", fmt::format("has {} prices for the {} items of \"{}\"", list.size(), wardrobe::kItems, word)});
            }
        });
}
