/*
 * Drives the scene components that trigger adverts by showing, hiding and unloading their objects,
 * then reads the effect from the rig: flags in the store, banners, shown adverts, analytics views
 * and the time scale. Components that act on being shown are mostly added to a hidden object, so
 * the test decides when that moment comes. Frames are run where a component needs its start or a
 * scene change has to take effect.
 */
#include "ads/ad_rig.hpp"
#include "ads/addsonthis.hpp"
#include "ads/main_menu_ih.hpp"
#include "ads/native_ads_controller.hpp"
#include "ads/tarvodemo.hpp"

using namespace ads_test;

namespace {
// The native-ad overlay "2" with its three slots, all hidden.
Object& overlay(World& w) {
    // The order of creation is what the tests index by: 0 and 1 are the native slots, 2 is the
    // banner slot.
    Object& two = w.createObject("2");
    for (const char* n : {"Native0", "Native1", "BannerSlot"}) w.createObject(n, &two.transform()).setActive(false);
    return two;
}
// Reads the slot's own switch, not whether its parents are active too.
bool slot(Object& two, std::size_t i) { return two.transform().child(i).object().activeSelf(); }
}  // namespace

// Without a Family controller in the scene (here) the hooks count from the saved level; in the
// Family scene they take the controller's (tests/e2e/family_win_fail_adverts.play).
TEST(AdHooks, TheFamilyWinAndFailPanelsAskForAnInterstitialAndTheWinPanelFreezesTheGame) {
    // Saved level 3 is reported as "Level 4", so the stored number counts from 0.
    AdRig rig([](SettingsStore& s) { s.setInt("CurentLevel", 3); });
    rig.boot();
    Object& win = rig.world->createObject("GameWin");
    // Hidden before the component is added, so that its work on being shown waits for
    // setActive(true) below.
    win.setActive(false);
    win.addComponent<addsonthis>();
    Object& fail = rig.world->createObject("GameOver");
    fail.setActive(false);
    fail.addComponent<addsonthis>();
    AddsCalling::mark();

    win.setActive(true);
    EXPECT_EQ(rig.world->timeScale(), 0.f);
    EXPECT_EQ(rig.analytics->viewsSinceMark(), std::vector<std::string>{"Level 4 Completed"});
    EXPECT_EQ(AddsCalling::calls().at("Show_Ads"), 1);
    EXPECT_EQ(rig.lastShown(), "primary interstitial");
    win.setActive(false);
    // Hiding the win panel has to undo the freeze, or the next scene would start at time scale 0.
    EXPECT_EQ(rig.world->timeScale(), 1.f);

    rig.analytics->mark();
    // A value that is neither 0 nor 1 shows whether the fail panel touched the scale.
    rig.world->setTimeScale(0.5f);
    fail.setActive(true);
    EXPECT_EQ(rig.world->timeScale(), 0.5f) << "the fail panel leaves the time scale to the level";
    EXPECT_EQ(rig.analytics->viewsSinceMark(), std::vector<std::string>{"Level 4 Failed"});
    // The analytics were marked again but AddsCalling was not, so this count still includes the
    // win panel's request.
    EXPECT_EQ(AddsCalling::calls().at("Show_Ads"), 2);
    fail.setActive(false);
    // Hiding the fail panel sets the scale to 1; it does not bring back the 0.5 from before.
    EXPECT_EQ(rig.world->timeScale(), 1.f);
}

TEST(AdHooks, TheInHousePanelPutsUpItsAdvertsAndWhenItGoesOpensTheFallbacksAndTheBanner) {
    // Run once for each store build, as the extra "AdC" object and the native kind of banner
    // belong to build 1 only.
    for (int amazon : {0, 1}) {
        SCOPED_TRACE(amazon);
        AdRig rig;
        rig.boot({false, true, amazon == 1});
        Object& two = overlay(*rig.world);
        // The slots are switched on first, otherwise finding them hidden at the end would prove
        // nothing.
        for (std::size_t i = 0; i < 3; ++i) two.transform().child(i).object().setActive(true);
        Object& inhouse = rig.world->createObject("inhouse");
        inhouse.addComponent<MainMenuIH>();
        rig.frames(1);
        EXPECT_TRUE(rig.world->find("Big"));
        EXPECT_TRUE(rig.world->find("Inhouse_Ads"));
        EXPECT_EQ(rig.world->find("AdC") != nullptr, amazon == 1);
        EXPECT_EQ(rig.flag("POP"), 0);

        inhouse.setActive(false);
        EXPECT_EQ(rig.flag("POP"), 1);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(slot(two, i)) << i;
        // The rig was booted with the top flag, which gives banner style 2, so closing the panel
        // has a banner to put up.
        ASSERT_EQ(rig.ads->banners().size(), 1u);
        EXPECT_EQ(rig.ads->banners()[0].native, amazon == 1);
    }
}

// Here nobody hides the panel: the scene change destroys it while it is still active, and "POP"
// must be set all the same.
TEST(AdHooks, TheInHousePanelUnloadedWhileShownCountsAsClosed) {
    AdRig rig;
    rig.boot();
    rig.world->addScene("MainMenuLike", [](World& w, Scene&) { w.createObject("inhouse").addComponent<MainMenuIH>(); });
    rig.world->loadScene("MainMenuLike");
    rig.frames(2);
    EXPECT_EQ(rig.flag("POP"), 0);
    rig.world->loadScene("Menu");
    rig.frames(1);
    EXPECT_EQ(rig.flag("POP"), 1);
}

TEST(AdHooks, NativeAdOverlaysShowTheSlotsOfTheBannerStyle) {
    for (int banner : {0, 1, 2}) {
        SCOPED_TRACE(banner);
        AdRig rig;
        rig.boot();
        // Set after boot, because the start-up writes "banner" itself.
        rig.setFlag("banner", banner);
        Object& two = overlay(*rig.world);
        Object& native = rig.world->createObject("NativeOverlay");
        native.setActive(false);
        native.addComponent<NativeAdsController>();
        native.setActive(true);
        // Style 0 shows the two native slots; styles 1 and 2 show the banner slot instead.
        EXPECT_EQ(slot(two, 0), banner == 0);
        EXPECT_EQ(slot(two, 1), banner == 0);
        EXPECT_EQ(slot(two, 2), banner != 0);
        native.setActive(false);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(slot(two, i)) << i;
    }
}

TEST(AdHooks, TheTestPanelSwitcherShowsItsButtonsOnlyInTheTestScene) {
    // The rig is not booted, since the switcher needs only the scene it stands in.
    AdRig rig;
    // Refilled by the scene builder on every load, so it points at the current scene's object.
    Object* buttons = nullptr;
    for (const char* scene : {"Test", "Other"}) {
        rig.world->addScene(scene, [&](World& w, Scene&) {
            Object& root = w.createObject("Demo");
            Object& b = w.createObject("Buttons", &root.transform());
            Object& p1 = w.createObject("Panel1", &root.transform());
            Object& p2 = w.createObject("Panel2", &root.transform());
            auto* d = root.addComponent<tarvodemo>();
            d->Buttons = &b;
            d->Panel1 = &p1;
            d->Panel2 = &p2;
            buttons = &b;
        });
    }
    rig.world->loadSceneNow("Other");
    rig.frames(1);
    EXPECT_FALSE(buttons->activeSelf());
    rig.world->loadSceneNow("Test");
    rig.frames(1);
    // The switcher is then asked for panel 2 before panel 1, so both panels are seen going on and
    // off.
    ASSERT_TRUE(buttons->activeSelf());
    auto* d = rig.world->find("Demo")->getComponent<tarvodemo>();
    d->ShowPanel2();
    EXPECT_FALSE(d->Panel1->activeSelf());
    EXPECT_TRUE(d->Panel2->activeSelf());
    d->ShowPanel1();
    EXPECT_TRUE(d->Panel1->activeSelf());
    EXPECT_FALSE(d->Panel2->activeSelf());
}

TEST(AdHooks, AnInHousePanelHiddenBeforeItWasEverShownOpensNothing) {
    AdRig rig;
    // Top banner style is on, so a banner would be due if this hiding were taken for a close.
    rig.boot({false, true, false});
    Object& inhouse = rig.world->createObject("inhouse");
    inhouse.addComponent<MainMenuIH>();
    // No frame has run since the component was added, so the panel goes away before its start.
    inhouse.setActive(false);  // the first run's settings panel comes first
    rig.frames(1);
    EXPECT_EQ(rig.flag("POP"), 0);
    EXPECT_TRUE(rig.ads->banners().empty());
    EXPECT_FALSE(rig.world->find("Big"));
}
