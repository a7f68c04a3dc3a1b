// The Warden level flow on the rig scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/adds_calling.hpp"
#include "platform/anim/cutscene.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "platform/services/settings_store.hpp"
#include "state/keys.hpp"
#include "warden/car_conditioner.hpp"
#include "warden/traffic_game_manager.hpp"
#include "warden_rig.hpp"

using namespace ds;
namespace fs = std::filesystem;


using warden_test::Rig;

TEST(WardenLevel, StartSetsUpTheSavedLevel) {
    Rig r(4);
    ASSERT_NE(r.gm, nullptr);
    EXPECT_EQ(r.gm->currentLevel, 4);
    EXPECT_TRUE(r.obj("Levels/Level4").activeSelf());
    EXPECT_FALSE(r.obj("Levels/Level3").activeSelf());
    EXPECT_TRUE(r.obj("Env").activeSelf());
    EXPECT_EQ(r.gm->task1, "Catch that Taxi Driver, Hurry!!");
    EXPECT_EQ(r.text("Hud/Objective"), "Objective 4");
    EXPECT_EQ(r.text("Hud/Cash"), "0 $");
    EXPECT_EQ(r.obj("Warden").transform().position(), Vec3(4, 0, 0));
    EXPECT_EQ(r.obj("Car").transform().position(), Vec3(4, 0, 5));
    EXPECT_TRUE(r.obj("Hud/MissionPanel").activeSelf());
    EXPECT_TRUE(r.obj("Shots/Shot10").activeSelf());  // Level5Start plays
    EXPECT_FLOAT_EQ(r.obj("Hud/GoodBad").getComponent<Slider>()->value(), 0.5f);
    // The rig set none of these keys, so each 1 was stored during start-up: shirts and trousers 0
    // and 1, tie 0 and shoes 0 belong to a new player.
    for (const char* k : {"ShirtsOwned0", "ShirtsOwned1", "PentsOwned0", "PentsOwned1", "TieOwned0", "ShoesOwned0"})
        EXPECT_EQ(r.store->getInt(k), 1) << k;
    EXPECT_EQ(r.views(), std::vector<std::string>{"Traffic GamePlay level : 4"});
}

TEST(WardenLevel, TheCountdownShowsMinutesAndSecondsAndTimesOutOnce) {
    Rig r(0);  // 65.4 s
    r.gm->Timer = 65.4f;
    r.frames(1);
    EXPECT_EQ(r.text("Hud/Timer"), "1:5");
    // The extra 1/60 makes up for the frame about to run, leaving about 9.6 s. That shows as 10,
    // while the 65.38 above showed as 1:5, so seconds are rounded to the nearest and carry no
    // leading zero.
    r.gm->Timer = 9.6f + 1.f / 60.f;
    r.frames(1);
    EXPECT_EQ(r.text("Hud/Timer"), "0:10");
    EXPECT_EQ(r.obj("Hud/Timer").getComponent<Text>()->color, (Color{1, 0, 0, 1}));
    r.gm->Timer = 0.01f;
    AddsCalling::mark();
    // The first frame is longer than the 0.01 s left and times the level out; the second is there
    // to catch a time-out that is handled again or a clock that runs below zero.
    r.frames(2);
    EXPECT_EQ(r.text("Hud/Timer"), "0:0");
    EXPECT_TRUE(r.obj("Hud/FailPanel").activeSelf());
    EXPECT_EQ(r.world->timeScale(), 0.001f);
    EXPECT_EQ(AddsCalling::calls().at("Show_Ads"), 1);  // the time-out is handled once
    EXPECT_FALSE(r.gm->Gameover);
}

TEST(WardenLevel, TheWinPanelFreezesTheCountdown) {
    Rig r(2);
    // Only the panel is switched on, with no arrest made: its being active is enough to stop the
    // timer, so sixty frames must leave the value exactly equal.
    r.obj("Hud/WinPanel").setActive(true);
    const float before = r.gm->Timer;
    r.seconds(1);
    EXPECT_EQ(r.gm->Timer, before);
}

TEST(WardenLevel, Level9TimeOutPlaysItsLosingCutsceneInsteadOfTheFailPanel) {
    // Levels count from 0, so index 8 is the ninth level.
    Rig r(8);
    r.gm->Timer = 0.01f;
    r.frames(2);
    EXPECT_FALSE(r.obj("Hud/FailPanel").activeSelf());
    EXPECT_FALSE(r.obj("Hud/BikeCanvas").activeSelf());
    EXPECT_TRUE(r.obj("Shots/Shot15").activeSelf());
    EXPECT_LT(r.obj("Hud/GoodBad").getComponent<Slider>()->value(), 0.5f);
}

TEST(WardenLevel, AnArrestPaysTheLevelRewardOnlyABribePaysMore) {
    {
        Rig r(1);  // no "Cash" yet: 300 stored first, then 300 paid
        r.gm->ArrestF();
        // Sixty frames bring up the win panel with the old 300 still in the text. The next frame
        // adds 5, and the other 295 take 59 more frames, well inside the two seconds waited below.
        r.seconds(1.0f);
        EXPECT_TRUE(r.obj("Hud/WinPanel").activeSelf());
        EXPECT_EQ(r.text("Hud/Cash"), "300 $");  // before the first step of the counter
        r.frames(1);
        EXPECT_EQ(r.text("Hud/Cash"), "305");
        r.seconds(2);
        EXPECT_EQ(r.store->getInt("Cash"), 600);
        EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 0);  // level 1 won while only 0 was open
        EXPECT_GT(r.store->getFloat("GoodBad"), 0.5f);
    }
    {
        Rig r(4, [](SettingsStore& s) {
            s.setInt("Cash", 1000);
            s.setInt("TUnlockedLevel", 4);
        });
        r.frames(1);  // the car's first active frame registers the cash counter
        // One call leads to two payments: 100 for the bribe, in the store by the next frame, then
        // the level's 300 within the three seconds below, so 1000 becomes 1100 and then 1400.
        r.gm->TakeBribeF();
        r.frames(1);
        EXPECT_EQ(r.store->getInt("Cash"), 1100);  // the bribe is stored at once
        EXPECT_EQ(r.gm->Cash->text(), "1005");     // and shown counting up
        r.seconds(3);
        EXPECT_EQ(r.store->getInt("Cash"), 1400);
        // Level 4 was won while it was the highest one open, so level 5 opens. The win in the
        // block above, past the open level, moved nothing.
        EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 5);
        EXPECT_LT(r.store->getFloat("GoodBad"), 0.5f);
        EXPECT_FALSE(r.obj("Hud/Coins/Coin0").activeSelf());  // back at rest after 2 s
        EXPECT_EQ(r.obj("Hud/Coins/Coin0").transform().position(), r.obj("Hud/CoinRest/Rest0").transform().position());
    }
}

TEST(WardenLevel, TheCashCounterPaysFiveThenOnesOneStepAFrame) {
    Rig r(4, [](SettingsStore& s) { s.deleteKey("Cash"); });
    r.frames(1);
    CarConditioner* counter = CarConditioner::instance();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->PlayerCash(), 100);
    // Zero and negative amounts are ignored so fully that "Cash" is not even created, although
    // PlayerCash() already answers 100 for the absent key.
    counter->AddCash(0);
    counter->AddCash(-3);
    r.frames(1);
    EXPECT_FALSE(r.store->hasKey("Cash"));
    // From 100 the display takes one step of five to 105, then ones for the remaining 2, and rests
    // at 107 in the fourth frame.
    counter->AddCash(7);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        r.frames(1);
        seen.push_back(r.gm->Cash->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"105", "106", "107", "107"}));
}

// The reward is in the store from the frame it is given: a game killed while the display still
// counts up keeps all of it.
TEST(WardenLevel, AGameKilledDuringTheCountUpKeepsTheWholeReward) {
    Rig r(4, [](SettingsStore& s) { s.setInt("Cash", 50); });
    r.frames(1);
    CarConditioner::instance()->AddCash(300);
    r.frames(1);
    EXPECT_EQ(r.store->getInt("Cash"), 350);
    EXPECT_EQ(r.gm->Cash->text(), "55");
    // The display still owes 295, which is 59 frames at five each. The store must stay at 350
    // meanwhile, or the reward would be paid twice.
    r.seconds(2);
    EXPECT_EQ(r.store->getInt("Cash"), 350);
    EXPECT_EQ(r.gm->Cash->text(), "350");
}

TEST(WardenLevel, NextRestartAndTheLastLevel) {
    {
        Rig r(8);
        r.gm->Next();
        EXPECT_EQ(r.store->getInt("TCurentLevel"), 9);
        EXPECT_TRUE(r.obj("Hud/Loading").activeSelf());
        r.seconds(2.6f);
        EXPECT_EQ(r.world->scenesLoaded(), 2u);  // the gameplay scene again
    }
    // After index 9, the last level, the game goes back to one of levels 1 to 7. Twenty fresh rigs
    // give a choice that may vary many chances to leave that range.
    for (int i = 0; i < 20; ++i) {
        Rig r(9);
        r.gm->Next();
        const int next = r.store->getInt("TCurentLevel");
        EXPECT_GE(next, 1);
        EXPECT_LE(next, 7);
    }
}

TEST(WardenLevel, SkipAndFreeCashNeedTheNetworkAndGrantBeforeTheAdvert) {
    {
        Rig r(3, [](SettingsStore& s) { s.setInt("TUnlockedLevel", 6); });
        Reachability::setOverride(false);
        AddsCalling::mark();
        r.gm->SkipOpen();
        r.gm->FreeCash_Fun();
        EXPECT_EQ(r.store->getInt("TCurentLevel"), 3);
        EXPECT_EQ(r.store->getInt("Cash"), 0);
        EXPECT_TRUE(AddsCalling::calls().empty());
        Reachability::setOverride(true);
        r.gm->SkipOpen();
        EXPECT_EQ(r.store->getInt("TCurentLevel"), 4);
        EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 7);  // an older level still raises it
        EXPECT_EQ(AddsCalling::calls().at("Show_Rewarded_Ads"), 1);
        r.gm->FreeCash_Fun();
        EXPECT_EQ(r.store->getInt("Cash"), 300);
        EXPECT_EQ(r.text("Hud/Cash"), "300");
        EXPECT_FALSE(r.obj("Hud/FreeCash").activeSelf());
    }
    {
        Rig r(9, [](SettingsStore& s) { s.setInt("TUnlockedLevel", 9); });
        Reachability::setOverride(true);
        // There is no level after 9, so skipping it leaves both level keys at 9, sets "epv" and
        // ends in the mode selection scene instead of another round.
        r.gm->SkipYes();
        EXPECT_EQ(r.store->getInt("epv"), 1);
        EXPECT_EQ(r.store->getInt("TCurentLevel"), 9);
        EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 9);
        r.seconds(2.6f);
        EXPECT_EQ(r.world->activeScene().name(), "ModeSelection");
    }
}

TEST(WardenLevel, ExtraTimeIsOfferedOncePerLevel) {
    Rig r(2);
    r.gm->Timer = 5;
    r.gm->ExtraTimeFunction();
    EXPECT_TRUE(r.obj("Hud/ExtraTimePanel").activeSelf());
    // Accepting adds 30 s to the 5 left and uses up the offer, which is why the next request goes
    // straight to the fail panel.
    r.gm->ExtraTimeYes();
    EXPECT_FLOAT_EQ(r.gm->Timer, 35);
    EXPECT_FALSE(r.obj("Hud/ExtraTimePanel").activeSelf());
    r.gm->ExtraTimeFunction();  // a second request fails the level
    EXPECT_TRUE(r.obj("Hud/FailPanel").activeSelf());
}

TEST(WardenLevel, PauseAndResume) {
    Rig r(2, [](SettingsStore& s) { s.setInt("Volume_", 0); });
    r.gm->Pause();
    EXPECT_TRUE(r.obj("Hud/PausePanel").activeSelf());
    EXPECT_EQ(r.world->timeScale(), 0.001f);
    r.gm->Resume();
    EXPECT_EQ(r.world->timeScale(), 1.f);
    EXPECT_FALSE(r.obj("Hud/PausePanel").activeSelf());
}

TEST(WardenLevel, AHandEditedLevelOutsideTheTenPlaysTheFirst) {
    // 10 is the first index past the ten levels and -1 the last before them. The stored value must
    // be corrected as well as the level played, so that a later reader of the key finds a level
    // that exists.
    for (int bad : {-1, 10, 57}) {
        Rig r(bad);
        ASSERT_NE(r.gm, nullptr);
        EXPECT_EQ(r.gm->currentLevel, 0);
        EXPECT_EQ(r.store->getInt("TCurentLevel"), 0);
        EXPECT_TRUE(r.obj("Levels/Level0").activeSelf());
    }
}
