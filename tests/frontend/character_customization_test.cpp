/*
 * Checks how the wardrobe screen dresses the father from saved settings, previews items, unlocks
 * them and leaves for other scenes. The Wardrobe fixture fills a store, builds a small scene
 * around one CharacterCustomization and runs a frame, so each test begins after the screen's
 * start. Tests then call the button functions directly and compare three things: which items show,
 * which keys are stored, and which views or advert calls were recorded. A preview changes only
 * what shows; wearing an item also changes the stored keys.
 */
#include "frontend/character_customization.hpp"

#include <gtest/gtest.h>

#include "ads/adds_calling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/service_test_support.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/services/url_opener.hpp"

using namespace ds;

namespace {

// In the same order as the category numbers and the member table below; all three must change
// together.
const char* kGroups[5] = {"Shirts", "Pents", "Hair", "Hats", "Shoes1"};

// The wardrobe screen on a small scene: five panels, five camera poses, the father's five item
// groups of five items each, all items hidden as the scene starts.
class Wardrobe {
public:
    // The callback writes to the store before the scene loads, because the saved outfit is read as
    // the screen starts.
    explicit Wardrobe(std::function<void(SettingsStore&)> before = {}) {
        std::string err;
        store = SettingsStore::open(dir.path(), {}, &err);
        EXPECT_TRUE(store) << err;
        if (before) before(*store);
        world.addSystem(std::make_unique<StoreSystem>(*store));
        analytics = &world.addSystem(std::make_unique<Analytics>());
        world.addScene("Customization", [this](World& w, Scene&) { build(w); });
        world.addScene("LevelSelection", [](World& w, Scene&) { w.createObject("LevelSelectionRoot"); });
        world.addScene("Main Menu", [](World& w, Scene&) { w.createObject("MainMenuRoot"); });
        world.setTimeScale(0);  // a paused level left behind
        // The marks are set before the load, so calls, links and log lines from the screen's own
        // start are counted too.
        AddsCalling::mark();
        UrlOpener::mark();
        log::mark();
        EXPECT_TRUE(world.loadSceneNow("Customization"));
        // The component's start runs in this frame; until then every item is hidden.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(1.f / 60);
    }
    Object& item(int category, int i) { return group(category).transform().child(static_cast<std::size_t>(i)).object(); }
    // The category number selects a handle field of the component, so the helpers look at the same
    // objects the screen itself uses.
    Object& group(int category) { return *(cc->*member(category)); }
    // Which items of a category show, as a string of 0/1 ("10000").
    std::string shown(int category) {
        std::string s;
        for (int i = 0; i < 5; ++i) s += item(category, i).activeSelf() ? '1' : '0';
        return s;
    }
    Object& panel(int i) { return cc->otherPanels->transform().child(static_cast<std::size_t>(i)).object(); }
    // The default -99 is a value no test stores, so "never written" can be told from a stored 0 or
    // -1.
    int key(const char* k, int def = -99) { return store->getInt(k, def); }
    std::vector<std::string> views() { return analytics->viewsSinceMark(); }

    // Members are destroyed in reverse order: the world goes before the store its system refers
    // to, and the folder goes last.
    ds::testing::TempDir dir;
    std::unique_ptr<SettingsStore> store;
    World world;
    Analytics* analytics = nullptr;
    // Owned by the scene, so it must not be used once another scene has been loaded.
    CharacterCustomization* cc = nullptr;

private:
    static ds::Handle<Object> CharacterCustomization::*member(int category) {
        static ds::Handle<Object> CharacterCustomization::*m[5] = {&CharacterCustomization::Shirts, &CharacterCustomization::Pents,
                                                                  &CharacterCustomization::Hair, &CharacterCustomization::Hats,
                                                                  &CharacterCustomization::Shoes1};
        return m[category];
    }
    // Runs during the load. The component is added first and its fields filled afterwards, which
    // works because its start waits for the first frame.
    void build(World& w) {
        Object& root = w.createObject("Wardrobe");
        cc = root.addComponent<CharacterCustomization>();
        auto child = [&](const char* name, Object* parent = nullptr) -> Object& {
            return w.createObject(name, parent ? &parent->transform() : nullptr);
        };
        cc->Camera = &child("Camera");
        cc->CamInitialPoint = &child("Home");
        cc->CamInitialPoint->transform().setPosition({0, 1.5f, -4});
        cc->CamMovePoints = &child("Poses");
        cc->otherPanels = &child("Panels");
        for (int i = 0; i < 5; ++i) {
            Object& pose = child(("Pose" + std::to_string(i)).c_str(), cc->CamMovePoints.get());
            // Each pose has its own position and angle, so a camera sent to the wrong one is
            // noticed. Pose 1 is at (1, 1, -2), turned 10 degrees.
            pose.transform().setPosition({float(i), 1, -2});
            pose.transform().setEulerAngles({0, 10.f * i, 0});
            child(("Panel" + std::to_string(i)).c_str(), cc->otherPanels.get()).setActive(false);
        }
        cc->MainPanel = &child("MainPanel");
        cc->UnlockPanel = &child("UnlockPanel");
        cc->UnlockPanel->setActive(false);
        cc->Loading = &child("Loading");
        cc->Loading->setActive(false);
        Object& model = child("Father");
        for (int c = 0; c < 5; ++c) {
            Object& g = child(kGroups[c], &model);
            cc->*member(c) = &g;
            for (int i = 0; i < 5; ++i) child(("Item" + std::to_string(i)).c_str(), &g).setActive(false);
        }
    }
};

// Plain numbers, used directly as indexes into the groups.
enum { kShirts, kPents, kHair, kHats, kShoes };

}  // namespace

TEST(FatherWardrobe, DressingAtStartWearsTheSavedItemsAndAHatOnlyWhenOneWasChosen) {
    {
        Wardrobe w;  // fresh install
        EXPECT_EQ(w.shown(kShirts), "10000");
        EXPECT_EQ(w.shown(kPents), "10000");
        EXPECT_EQ(w.shown(kHair), "10000");
        EXPECT_EQ(w.shown(kShoes), "10000");
        EXPECT_EQ(w.shown(kHats), "00000") << "no hat on a fresh install";
        EXPECT_EQ(w.world.timeScale(), 1.f);
        EXPECT_EQ(w.views(), std::vector<std::string>{"Customization"});
        // With no Volume_ key stored, the sound is off; the second block stores 1 and gets full
        // volume.
        EXPECT_EQ(AudioListener::volume(), 0.f);
        for (const char* line : {"shirt no is :0", "pent no is :0", "hair no is :0", "hat no is :0", "shoe no is :0"})
            EXPECT_EQ(ds::testing::logLinesWith({line}).size(), 1u) << line;
    }
    {
        Wardrobe w([](SettingsStore& s) {
            // The hat is the one category where a missing key and a stored 0 differ: missing means
            // bareheaded, 0 means the first hat.
            s.setInt("HatNo", 0);
            s.setInt("ShirtNo", 3);
            s.setInt("ShoeNo", 4);
            s.setInt("Volume_", 1);
        });
        EXPECT_EQ(w.shown(kHats), "10000") << "a stored 0 is hat 0, not no hat";
        EXPECT_EQ(w.shown(kShirts), "00010");
        EXPECT_EQ(w.shown(kShoes), "00001");
        EXPECT_EQ(AudioListener::volume(), 1.f);
    }
}

TEST(FatherWardrobe, AStoredItemThatDoesNotExistFallsBackToItemZeroWithOneWarning) {
    Wardrobe w([](SettingsStore& s) {
        // The groups hold items 0 to 4, so 9 is past the end.
        s.setInt("ShirtNo", 9);
        // A stored -1 isn't a way to say "no hat": the key exists, so the hat falls back to item 0
        // like the rest.
        s.setInt("HatNo", -1);
    });
    EXPECT_EQ(w.shown(kShirts), "10000");
    EXPECT_EQ(w.shown(kHats), "10000");
    EXPECT_EQ(ds::testing::logLinesWith({"\"ShirtNo\" is 9", "wearing item 0"}).size(), 1u);
    EXPECT_EQ(ds::testing::logLinesWith({"\"HatNo\" is -1", "wearing item 0"}).size(), 1u);
    EXPECT_EQ(w.key("ShirtNo"), 9) << "the stored value is left alone";
}

TEST(FatherWardrobe, TryingAFreeItemWearsItAndALockedOneShowsAPreviewWithTheOffer) {
    Wardrobe w;
    // Item 0 of the shirts is free, so one press stores it both as owned and as worn.
    w.cc->ShirtsBtnFun(0);
    EXPECT_EQ(w.key("ShirtOwn0"), 1);
    EXPECT_EQ(w.key("ShirtNo"), 0);
    EXPECT_FALSE(w.cc->UnlockPanel->activeSelf());

    // The locked shirt shows at once, but ShirtOwn3 stays unwritten and ShirtNo stays 0. Only
    // ShirtIndex remembers it, for a later yes.
    w.cc->ShirtsBtnFun(3);
    EXPECT_TRUE(w.cc->UnlockPanel->activeSelf());
    EXPECT_EQ(w.shown(kShirts), "00010") << "the preview";
    EXPECT_EQ(w.key("ShirtOwn3"), -99);
    EXPECT_EQ(w.key("ShirtNo"), 0);
    EXPECT_EQ(w.cc->ShirtIndex, 3);

    // An item unlocked before is worn at once.
    w.store->setInt("PentOwn2", 1);
    // Wearing an owned item also closes the offer left open by the locked shirt.
    w.cc->PentsBtnFun(2);
    EXPECT_FALSE(w.cc->UnlockPanel->activeSelf());
    EXPECT_EQ(w.key("PentNo"), 2);
    EXPECT_EQ(w.shown(kPents), "00100");
    EXPECT_EQ(ds::testing::logLinesWith({"pent no is :2"}).size(), 1u);
}

TEST(FatherWardrobe, YesUnlocksAndWearsTheTriedItemOfTheOpenPanelThenAsksForTheAdvert) {
    Wardrobe w;
    // The open panel decides which category a yes applies to, so it has to be opened before the
    // item is tried.
    w.cc->MainPanelFunction(0);
    w.cc->ShirtsBtnFun(3);
    w.analytics->mark();
    w.cc->UnlockYesFunction();
    EXPECT_EQ(w.key("ShirtOwn3"), 1);
    EXPECT_EQ(w.key("ShirtNo"), 3);
    EXPECT_EQ(w.views(), std::vector<std::string>{"3 Shirts"});
    EXPECT_FALSE(w.cc->UnlockPanel->activeSelf());
    EXPECT_EQ(AddsCalling::calls().at("Show_Rewarded_Ads"), 1);
    EXPECT_EQ(w.shown(kShirts), "00010") << "the preview is what he now wears";

    // With the trousers panel open, yes unlocks the trousers tried last, not a shirt.
    w.cc->ShirtsBtnFun(2);
    // Closed by hand, so that the trousers panel is the only one open when yes looks for it.
    w.panel(0).setActive(false);
    w.cc->MainPanelFunction(1);
    w.cc->PentsBtnFun(4);
    w.cc->UnlockYesFunction();
    EXPECT_EQ(w.key("PentOwn4"), 1);
    EXPECT_EQ(w.key("PentNo"), 4);
    EXPECT_EQ(w.key("ShirtOwn2"), -99);
    EXPECT_EQ(w.key("ShirtNo"), 3);

    // Hat 0 is locked like the others.
    w.panel(1).setActive(false);
    w.cc->MainPanelFunction(3);
    // Unlike shirt 0, which is worn at the first press, this brings up the offer.
    w.cc->HatsBtnFun(0);
    EXPECT_TRUE(w.cc->UnlockPanel->activeSelf());
    w.analytics->mark();
    w.cc->UnlockYesFunction();
    EXPECT_EQ(w.key("HatOwn0"), 1);
    EXPECT_EQ(w.key("HatNo"), 0);
    EXPECT_EQ(w.views(), std::vector<std::string>{"0 Hats"});

    // No panel open: nothing is unlocked, the offer still goes and the advert is still asked for.
    w.panel(3).setActive(false);
    w.cc->UnlockPanel->setActive(true);
    w.cc->UnlockYesFunction();
    EXPECT_FALSE(w.cc->UnlockPanel->activeSelf());
    // One request for each of the four yes presses: shirt, trousers, hat and the one with no panel
    // open.
    EXPECT_EQ(AddsCalling::calls().at("Show_Rewarded_Ads"), 4);
}

TEST(FatherWardrobe, NoAndBackTakeThePreviewOffAndPutTheWornOutfitBack) {
    // A saved hair other than 0 shows that the worn outfit is restored from the store, not reset
    // to first items.
    Wardrobe w([](SettingsStore& s) { s.setInt("HairNo", 1); });
    w.cc->MainPanelFunction(1);
    EXPECT_TRUE(w.panel(1).activeSelf());
    EXPECT_FALSE(w.cc->MainPanel->activeSelf());
    EXPECT_EQ(w.cc->Camera->transform().position(), Vec3(1, 1, -2));
    w.cc->PentsBtnFun(3);
    // No redresses all the categories from the saved keys: trousers go back to 0, hair to 1, and
    // the hat stays off.
    w.cc->UnlockNoBtnFun();
    EXPECT_EQ(w.shown(kPents), "10000");
    EXPECT_EQ(w.shown(kHair), "01000");
    EXPECT_EQ(w.shown(kHats), "00000");
    EXPECT_TRUE(w.cc->UnlockPanel->activeSelf()) << "the scene's no button closes the offer";
    EXPECT_EQ(w.key("PentNo"), -99);

    w.cc->HatsBtnFun(2);
    EXPECT_EQ(w.shown(kHats), "00100");
    // Back also drops an unanswered preview, and returns the camera from the panel's pose to its
    // home position.
    w.cc->BackToMainFun();
    EXPECT_EQ(w.shown(kHats), "00000");
    EXPECT_EQ(w.cc->Camera->transform().position(), Vec3(0, 1.5f, -4));
}

TEST(FatherWardrobe, NextBackAndRate) {
    {
        Wardrobe w;
        w.cc->RateUs();
        EXPECT_EQ(UrlOpener::openedSinceMark().size(), 1u);
        EXPECT_EQ(w.views().back(), "RU");
        // The loading panel shows at once, while the scene changes in the next frame.
        w.cc->NextBtnFun();
        EXPECT_TRUE(w.cc->Loading->activeSelf());
        w.frames(1);
        EXPECT_EQ(w.world.activeScene().name(), "LevelSelection");
    }
    {
        // A fresh wardrobe, since the one above has already left its scene.
        Wardrobe w;
        w.cc->BackBtnFun();
        w.frames(1);
        EXPECT_EQ(w.world.activeScene().name(), "Main Menu");
    }
}
