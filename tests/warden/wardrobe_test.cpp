// The wardrobe booth and the dresser on the rig scene. The rig's booth figure and warden get their
// item groups here: five categories of five items each, plus a hair object on the warden.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/core/log.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/ui/text.hpp"
#include "state/keys.hpp"
#include "warden/stuff_checker.hpp"
#include "warden/stuff_func_wali.hpp"
#include "warden/wardrobe.hpp"
#include "warden_rig.hpp"

using warden_test::Rig;
using namespace ds;
namespace fs = std::filesystem;

namespace {

// These exact spellings serve three purposes: names of the item groups in the scene, the word
// passed to Stuff_Fun(), and the stem of the settings keys, as in "Hats" and "HatsOwned2". A
// changed letter breaks the link between them.
const char* const kWords[] = {"Shirts", "Pents", "Tie", "Shoes", "Hats"};

// Extends the rig with what the wardrobe needs: item groups on the booth figure and on the warden,
// a dresser wired to them, the panel for too little cash, and known prices. Tests tap on the
// figure and then compare it with what the warden wears.
struct Booth : Rig {
    explicit Booth(int level, std::function<void(SettingsStore&)> before = {}) : Rig(level, std::move(before)) {
        {
            // Held to the end of this block, because the dresser is added to the warden before its
            // group fields are filled and must not start up with them empty.
            World::LifecycleHold hold(*world);
            groups(obj("Mission/Customize/Figure"));
            Object& model = world->createObject("Clothes", &obj("Warden").transform());
            groups(model);
            world->createObject("Hair", &model.transform());
            dresser = obj("Warden").addComponent<Stuff_Checker>();
            dresser->Shirts = &obj("Warden/Clothes/Shirts");
            dresser->Pents = &obj("Warden/Clothes/Pents");
            dresser->Tie = &obj("Warden/Clothes/Tie");
            dresser->Shoes = &obj("Warden/Clothes/Shoes");
            dresser->Hats = &obj("Warden/Clothes/Hats");
            dresser->hair = &obj("Warden/Clothes/Hair");
            Object& poor = world->createObject("NotEnoughCash", &obj("Hud").transform());
            poor.setActive(false);
            gm->NotEnoughCashPanel = &poor;
        }
        // Each list has one price per item, indexed by item number. The zeros fall on the six
        // items that start-up already marks as owned; no hat is free.
        gm->ShirtsPrices = {0, 0, 150, 250, 400};
        gm->PentsPrices = {0, 0, 120, 220, 350};
        gm->TiePrices = {0, 60, 90, 130, 200};
        gm->ShoesPrices = {0, 80, 140, 210, 300};
        gm->HatsPrices = {100, 180, 260, 340, 500};
        // The hair is switched off by a per-frame step, not when the clothes are put on, so a test
        // could not check it straight after construction without this frame.
        frames(1);
    }
    static void groups(Object& parent) {
        World& w = parent.world();
        for (const char* word : kWords) {
            Object& g = w.createObject(word, &parent.transform());
            // Items are created in the order of their names, so an item's child index equals its
            // number. shown() relies on that.
            for (int i = 0; i < wardrobe::kItems; ++i) w.createObject(std::to_string(i), &g.transform());
        }
    }
    // Opens the booth as play does: the trigger contact comes first, then the action button. A
    // failed ASSERT_TRUE leaves only this helper, so the calling test still carries on.
    void open() {
        gm->Pl_Conditioner->onTriggerEnter(*obj("Mission/Customize").getComponent<Collider>());
        gm->ActionBtn_Fun();
        ASSERT_TRUE(on("Mission/Shop"));
    }
    bool on(const std::string& path) { return obj(path.c_str()).activeSelf(); }
    // The items shown of a group, as their numbers.
    std::vector<int> shown(const std::string& group) {
        // A list rather than a single number, so that a check also catches two items shown at
        // once, such as {1, 3}, or none at all.
        std::vector<int> out;
        const Transform& g = obj(group.c_str()).transform();
        for (std::size_t i = 0; i < g.childCount(); ++i)
            if (g.child(i).object().activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }
    std::vector<int> worn(const char* word) { return shown(std::string("Warden/Clothes/") + word); }
    std::vector<int> onFigure(const char* word) { return shown(std::string("Mission/Customize/Figure/") + word); }
    // What the booth offers: wear, buy, price tag.
    std::tuple<bool, bool, bool> offer() { return {on("Mission/Shop/Wear"), on("Mission/Shop/Buy"), on("Mission/Shop/Price")}; }
    // Counts the log lines since the last log::mark() that contain the text. Call the mark just
    // before the step under test, or earlier warnings are counted too.
    static std::size_t warnings(std::string_view about) {
        const auto& lines = log::linesSinceMark();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(about) != std::string::npos; }));
    }
    Stuff_Checker* dresser = nullptr;
};

using Offer = std::tuple<bool, bool, bool>;
// The order is wear, buy, price tag. Buying always comes with its price, so those two flags go
// together.
constexpr Offer kWear{true, false, false}, kBuy{false, true, true}, kNothing{false, false, false};

}  // namespace

TEST(WardenWardrobe, TappingAnItemPreviewsItAndOffersWearOrBuy) {
    Booth b(2);
    b.open();
    b.gm->Stuff_Fun(1, "Shirts");  // free
    EXPECT_EQ(b.onFigure("Shirts"), std::vector<int>{1});
    EXPECT_EQ(b.offer(), kWear);
    b.gm->Stuff_Fun(2, "Hats");  // not owned: its price
    EXPECT_EQ(b.onFigure("Hats"), std::vector<int>{2});
    EXPECT_EQ(b.offer(), kBuy);
    EXPECT_EQ(b.text("Mission/Shop/Price/Text"), "260");
    EXPECT_EQ(b.gm->stuff_Index, 2);
    EXPECT_EQ(b.gm->stuff_name, "Hats");
    EXPECT_EQ(b.onFigure("Shirts"), std::vector<int>{1});  // other groups keep their preview

    // A group that is none of the five categories previews but offers nothing; wear then only
    // hides the wear button and buy only refreshes the cash display.
    World::LifecycleHold hold(*b.world);
    Object& gloves = b.world->createObject("Gloves", &b.obj("Mission/Customize/Figure").transform());
    b.world->createObject("0", &gloves.transform());
    b.world->createObject("1", &gloves.transform());
    b.gm->Stuff_Fun(1, "Gloves");
    EXPECT_EQ(b.shown("Mission/Customize/Figure/Gloves"), std::vector<int>{1});
    EXPECT_EQ(b.offer(), kNothing);
    EXPECT_EQ(b.gm->stuff_name, "Gloves");
    // 40 would not cover the 260 of the hat tapped earlier. If buying still acted on that hat, the
    // panel for too little cash would appear.
    b.store->setInt("Cash", 40);
    b.gm->Buy_Stuff();
    EXPECT_EQ(b.text("Hud/Cash"), "40");
    EXPECT_FALSE(b.on("Hud/NotEnoughCash"));
}

TEST(WardenWardrobe, AButtonForAGroupOrItemTheFigureDoesNotHaveOnlyWarns) {
    Booth b(2);
    b.open();
    // A valid tap first, so that there is a selection, a preview and an offer for the bad buttons
    // to leave untouched.
    b.gm->Stuff_Fun(3, "Hats");
    const Offer before = b.offer();
    // The cases are a group name that does not exist, the first number past items 0 to 4, and a
    // negative number.
    for (auto [item, word] : {std::pair{1, "Shirt"}, std::pair{5, "Shirts"}, std::pair{-1, "Tie"}}) {
        SCOPED_TRACE(word);
        log::mark();
        b.gm->Stuff_Fun(item, word);
        EXPECT_EQ(Booth::warnings("item button"), 1u);
        EXPECT_EQ(b.gm->stuff_name, "Hats");
        EXPECT_EQ(b.gm->stuff_Index, 3);
        EXPECT_EQ(b.offer(), before);
        EXPECT_EQ(b.onFigure("Hats"), std::vector<int>{3});
    }
    // Through the button component, as the scene binds it.
    auto* btn = b.world->createObject("Btn").addComponent<Stuff_FuncWali>();
    btn->a = 4;
    btn->obj = "Shoes";
    // The component must end in the same place as a direct Stuff_Fun() call: the figure previews
    // the shoes and the controller remembers the word.
    btn->Stuff_Finaly();
    EXPECT_EQ(b.onFigure("Shoes"), std::vector<int>{4});
    EXPECT_EQ(b.gm->stuff_name, "Shoes");
}

TEST(WardenWardrobe, BuyingTakesThePriceOnlyWhenTheCashCoversIt) {
    struct Case {
        int cash;
        bool bought;
        int left;
    };
    // Hat 2 costs 260, so the cases are one short, exactly enough with nothing left, and 1000,
    // which leaves 740.
    for (Case c : {Case{259, false, 259}, Case{260, true, 0}, Case{1000, true, 740}}) {
        SCOPED_TRACE(c.cash);
        Booth b(2, [&](SettingsStore& s) { s.setInt("Cash", c.cash); });
        b.open();
        b.gm->Stuff_Fun(2, "Hats");
        b.gm->Buy_Stuff();
        EXPECT_EQ(b.store->getInt("Cash"), c.left);
        EXPECT_EQ(b.on("Hud/NotEnoughCash"), !c.bought);
        EXPECT_EQ(b.store->getInt("HatsOwned2"), c.bought ? 1 : 0);
        // A purchase also chooses the item: "Hats" is written together with "HatsOwned2". That is
        // why nothing is left to offer afterwards, and why closing the booth puts the hat on
        // without a tap on wear.
        EXPECT_EQ(b.store->hasKey("Hats"), c.bought);
        EXPECT_EQ(b.offer(), c.bought ? kNothing : kBuy);  // a failed purchase leaves the buy button
        EXPECT_EQ(b.text("Hud/Cash"), std::to_string(c.left));
        EXPECT_EQ(b.text("Mission/Shop/CashTag/Text"), std::to_string(c.left));  // the tag follows the purse
        if (!c.bought) continue;
        b.gm->Stuff_Fun(2, "Hats");  // owned now: wear, not buy
        EXPECT_EQ(b.offer(), kWear);
        b.gm->CustomizeBackFunc();
        EXPECT_EQ(b.worn("Hats"), std::vector<int>{2});
        // Closing the booth puts the hat on at once, but the hair goes only in the next frame's
        // update.
        b.frames(1);
        EXPECT_FALSE(b.on("Warden/Clothes/Hair"));
    }
}

TEST(WardenWardrobe, WearingStoresTheTappedItemOfItsCategory) {
    Booth b(2);
    b.open();
    b.gm->Stuff_Fun(0, "Tie");
    ASSERT_EQ(b.offer(), kWear);
    b.gm->Select_Stuff();
    EXPECT_EQ(b.offer(), kNothing);
    // The key itself has to be checked, since an absent key also reads as 0 and the next line
    // alone would pass with nothing stored.
    EXPECT_TRUE(b.store->hasKey("Tie"));
    EXPECT_EQ(b.store->getInt("Tie"), 0);
    b.gm->Stuff_Fun(1, "Pents");
    b.gm->Select_Stuff();
    EXPECT_EQ(b.store->getInt("Pents"), 1);
    b.gm->CustomizeBackFunc();
    EXPECT_EQ(b.worn("Tie"), std::vector<int>{0});
    EXPECT_EQ(b.worn("Pents"), std::vector<int>{1});
}

TEST(WardenWardrobe, TheDresserShowsOnlyTheFreeItemsUntilMoreAreChosen) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> keys;
        std::vector<int> shirt, pents, tie, shoes, hat;
        bool hair;
    };
    // After the keys come the items expected among shirts, trousers, ties, shoes and hats, then
    // whether the hair shows. An empty list means the group shows nothing.
    const Case cases[] = {
        {"a new player", {}, {0}, {0}, {}, {}, {}, true},
        {"tie 0 and shoes 0 chosen once",
         [](SettingsStore& s) {
             // Storing 0 is not the same as storing nothing. The new player above owns tie 0 and
             // shoes 0 as well but wears neither until the keys exist.
             s.setInt("Tie", 0);
             s.setInt("Shoes", 0);
         },
         {0}, {0}, {0}, {0}, {}, true},
        {"a tie and shoes bought and worn",
         [](SettingsStore& s) {
             s.setInt("TieOwned3", 1);
             s.setInt("Tie", 3);
             s.setInt("ShoesOwned2", 1);
             s.setInt("Shoes", 2);
         },
         {0}, {0}, {3}, {2}, {}, true},
        {"shirt 1 and trousers 1 worn", [](SettingsStore& s) { s.setInt("Shirts", 1), s.setInt("Pents", 1); }, {1}, {1}, {}, {}, {}, true},
        {"hat 0 owned, none chosen: hat 0", [](SettingsStore& s) { s.setInt("HatsOwned0", 1); }, {0}, {0}, {}, {}, {0}, false},
        {"hat 3", [](SettingsStore& s) { s.setInt("HatsOwned3", 1), s.setInt("Hats", 3); }, {0}, {0}, {}, {}, {3}, false},
        {"hat 4 leaves the hair", [](SettingsStore& s) { s.setInt("HatsOwned4", 1), s.setInt("Hats", 4); }, {0}, {0}, {}, {}, {4}, true},
        {"a worn hat not owned", [](SettingsStore& s) { s.setInt("Hats", 2); }, {0}, {0}, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Booth b(2, c.keys);
        EXPECT_EQ(b.worn("Shirts"), c.shirt);
        EXPECT_EQ(b.worn("Pents"), c.pents);
        EXPECT_EQ(b.worn("Tie"), c.tie);
        EXPECT_EQ(b.worn("Shoes"), c.shoes);
        EXPECT_EQ(b.worn("Hats"), c.hat);
        EXPECT_EQ(b.on("Warden/Clothes/Hair"), c.hair);
    }
    for (int hat = 0; hat < 5; ++hat) {  // hats 0 to 3 hide the hair each frame, hat 4 does not
        Booth b(2, [&](SettingsStore& s) { s.setInt("HatsOwned" + std::to_string(hat), 1), s.setInt("Hats", hat); });
        log::mark();
        b.frames(3);
        EXPECT_EQ(b.on("Warden/Clothes/Hair"), hat == 4) << hat;
        // Three frames must log three lines, which shows that the hair is hidden again in each
        // frame and not just once when the warden is dressed.
        EXPECT_EQ(Booth::warnings("hair false"), hat == 4 ? 0u : 3u) << hat;
    }
}

TEST(WardenWardrobe, AWornItemThatDoesNotExistFallsBackToItemZeroWithOneWarning) {
    for (int bad : {5, 17, -2}) {
        SCOPED_TRACE(bad);
        Booth b(2, [&](SettingsStore& s) {
            s.setInt("Shirts", bad);
            // Some hat has to be owned for this case: with none owned, a chosen hat shows nothing
            // and the fallback to hat 0 would not be reached.
            s.setInt("HatsOwned1", 1);
            s.setInt("Hats", bad);
        });
        log::mark();
        // The warden was already dressed while the rig was built, before the mark. Switching it
        // off and on dresses it again, so exactly one warning per group falls after the mark.
        b.obj("Warden").setActive(false);
        b.obj("Warden").setActive(true);
        EXPECT_EQ(b.worn("Shirts"), std::vector<int>{0});
        EXPECT_EQ(b.worn("Hats"), std::vector<int>{0});
        EXPECT_EQ(Booth::warnings("wearing \"Shirts\""), 1u);
        EXPECT_EQ(Booth::warnings("wearing \"Hats\""), 1u);
    }
}

TEST(WardenWardrobe, APriceListShorterThanTheItemsPricesThemAsItemZero) {
    Booth b(2, [](SettingsStore& s) { s.setInt("Cash", 500); });
    // Replaces the full lists from the constructor. Hat 3 has no entry here, so it costs the 100
    // of hat 0, and the purchase takes 500 down to 400.
    b.gm->HatsPrices = {100, 180};
    b.gm->ShoesPrices = {};
    b.open();
    log::mark();
    b.gm->Stuff_Fun(3, "Hats");
    EXPECT_EQ(b.offer(), kBuy);
    EXPECT_EQ(b.text("Mission/Shop/Price/Text"), "100");
    EXPECT_EQ(Booth::warnings("HatsPrices"), 1u);
    b.gm->Buy_Stuff();
    EXPECT_EQ(b.store->getInt("Cash"), 400);
    EXPECT_EQ(b.store->getInt("HatsOwned3"), 1);
    // No prices at all: the item cannot be bought.
    b.gm->Stuff_Fun(2, "Shoes");
    EXPECT_EQ(b.offer(), kNothing);
    // With an empty list there is not even an item 0 to take a price from, so buying must neither
    // charge the 400 left nor give the shoes away for nothing.
    b.gm->Buy_Stuff();
    EXPECT_EQ(b.store->getInt("Cash"), 400);
    EXPECT_EQ(b.store->getInt("ShoesOwned2"), 0);
}

TEST(WardenWardrobe, ClosingTheBoothInTheFirstLevelPutsOnTheUniformWhateverWasChosen) {
    Booth b(0, [](SettingsStore& s) {
        s.setInt("ShirtsOwned3", 1);
        s.setInt("Shirts", 3);
        s.setInt("ShoesOwned2", 1);
        s.setInt("Shoes", 2);
        s.setInt("TieOwned2", 1);
        s.setInt("Tie", 2);
    });
    EXPECT_EQ(b.worn("Shirts"), std::vector<int>{3});
    b.open();
    // Trousers 0 are chosen on purpose: the 1 found in the store after closing can then come only
    // from the uniform rule.
    b.gm->Stuff_Fun(0, "Pents");
    b.gm->Select_Stuff();
    b.gm->CustomizeBackFunc();
    EXPECT_EQ(b.text("Hud/MissionPanel/MissionBrief"), "Take your Bike to Police Station !!");
    EXPECT_EQ(b.store->getInt("Shirts"), 1);
    EXPECT_EQ(b.store->getInt("Pents"), 1);
    EXPECT_EQ(b.store->getInt("Shoes"), 0);
    EXPECT_EQ(b.worn("Shirts"), std::vector<int>{1});  // not shirt 3 beside it
    EXPECT_EQ(b.worn("Pents"), std::vector<int>{1});
    EXPECT_EQ(b.worn("Shoes"), std::vector<int>{0});
    EXPECT_EQ(b.worn("Tie"), std::vector<int>{2});  // the rule leaves the tie alone

    // The counterpart in a later level: closing keeps shirt 3 and trousers 0 as chosen and does
    // not write "Shoes" at all. The first booth is still alive, each with its own store folder.
    Booth later(4, [](SettingsStore& s) { s.setInt("ShirtsOwned3", 1); });
    later.open();
    later.gm->Stuff_Fun(3, "Shirts");
    later.gm->Select_Stuff();
    later.gm->Stuff_Fun(0, "Pents");
    later.gm->Select_Stuff();
    later.gm->CustomizeBackFunc();
    EXPECT_EQ(later.store->getInt("Shirts"), 3);
    EXPECT_EQ(later.store->getInt("Pents"), 0);
    EXPECT_FALSE(later.store->hasKey("Shoes"));
    EXPECT_EQ(later.worn("Shirts"), std::vector<int>{3});
}

TEST(WardenWardrobe, TheSceneCheckerWantsOnePricePerItem) {
    const fs::path dir = fs::temp_directory_path() / ("ds-wardrobe-check-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the checker reads it. Trousers get four prices and shoes six; the other
    // three lists have five.
    std::ofstream(dir / "scenes" / "shop.json") << R"({"objects": [{"name": "GameManager", "components": [
        {"class": "TrafficGameManager", "ShirtsPrices": [0, 0, 150, 250, 400], "PentsPrices": [0, 0, 120, 220],
         "TiePrices": [0, 60, 90, 130, 200], "ShoesPrices": [0, 80, 140, 210, 300, 9], "HatsPrices": [100, 180, 260, 340, 500]}]}]})";
    SceneFiles files(dir);
    std::vector<std::string> seen;
    for (const SceneError& e : files.check("scenes/shop.json")) seen.push_back(e.text());
    fs::remove_all(dir);
    // Comparing the whole list also proves that the three correct price lists raise no message.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "scenes/shop.json: GameManager: TrafficGameManager.PentsPrices: has 4 prices for the 5 items of \"Pents\"",
                        "scenes/shop.json: GameManager: TrafficGameManager.ShoesPrices: has 6 prices for the 5 items of \"Shoes\"",
                    }));
}

TEST(WardenWardrobe, TheGamesWardenModelWearsItsItemsOnItsLimbsToo) {
    Rig r(2, [](SettingsStore& s) {
        s.setInt("ShirtsOwned2", 1);
        s.setInt("Shirts", 2);
        s.setInt("ShoesOwned2", 1);
    });
    // Takes the prefab from the game's own assets, not from the fixtures, while the world and the
    // stored choices are still the rig's.
    SceneFiles game(fs::path(DS_SOURCE_DIR) / "assets");
    std::vector<SceneError> errors;
    Object* model = game.instantiate(*r.world, "prefabs/warden_model.json", nullptr, errors);
    ASSERT_NE(model, nullptr) << (errors.empty() ? "" : errors[0].text());
    auto mesh = [&](const char* path) { return model->transform().find(path)->object().getComponent<MeshRenderer>(); };
    auto shown = [&](const char* group) {
        std::vector<int> out;
        const Transform& g = *model->transform().find(group);
        for (std::size_t i = 0; i < g.childCount(); ++i)
            if (g.child(i).object().activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    };
    r.frames(1);
    for (const char* g : {"Shirts", "Pents", "Tie", "Shoes", "Hats"}) EXPECT_EQ(model->transform().find(g)->childCount(), 5u) << g;
    EXPECT_EQ(shown("Shirts"), std::vector<int>{2});
    EXPECT_EQ(shown("Shoes"), std::vector<int>{0});  // shoe 2 owned, none chosen: "Shoes" reads 0
    // Sleeves and shoes on the limbs are meshes outside the item groups, so the test follows them
    // by colour and visibility: both sleeves must match, and the colour must change with the
    // shirt.
    const Color vest = mesh("ArmL/Sleeve")->color;
    EXPECT_EQ(mesh("ArmR/Sleeve")->color, vest);
    EXPECT_TRUE(mesh("LegL/Shoe")->visible);
    const Color black = mesh("LegL/Shoe")->color;

    r.store->setInt("Shoes", 2);
    r.store->setInt("Shirts", 1);
    // A new value in the store does not change the clothes by itself; the model is dressed again
    // when it becomes active.
    model->setActive(false);
    model->setActive(true);
    EXPECT_EQ(shown("Shirts"), std::vector<int>{1});
    EXPECT_EQ(shown("Shoes"), std::vector<int>{2});
    EXPECT_NE(mesh("ArmL/Sleeve")->color, vest);
    EXPECT_TRUE(mesh("LegL/Shoe")->visible);
    EXPECT_TRUE(mesh("LegR/Shoe")->visible);
    EXPECT_NE(mesh("LegL/Shoe")->color, black);
    r.store->setInt("Shoes", 3);
    r.store->setInt("ShoesOwned1", 0);
    r.store->setInt("ShoesOwned2", 0);
    model->getComponent<Stuff_Checker>()->Dress();  // nothing owned past shoe 0 and "Shoes" is not 0: none
    EXPECT_EQ(shown("Shoes"), std::vector<int>{});
    // With no shoe worn, the mesh on the leg has to disappear along with the items of the group.
    EXPECT_FALSE(mesh("LegR/Shoe")->visible);
}
