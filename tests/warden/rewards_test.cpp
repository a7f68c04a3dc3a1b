// The rewards of a Warden level: they are paid once, to the level that was won, and never lost to
// the moment a step switches the car on, to a fast Next or to a full purse.
#include <gtest/gtest.h>

#include <climits>

#include "ads/adds_calling.hpp"
#include "platform/services/reachability.hpp"
#include "warden/car_conditioner.hpp"
#include "warden_rig.hpp"

using namespace ds;
using warden_test::Rig;

namespace {
void cash(SettingsStore& s, int amount, int unlocked) {
    s.setInt("Cash", amount);
    s.setInt("TUnlockedLevel", unlocked);
}
}  // namespace

// A step that switches the car on and pays in one call (the line-up's bribe, the bribe pressed on
// the task-complete panel's first frame) and the wins of levels where the car is off.
TEST(WardenRewards, TheCashCounterIsThereInTheCallThatSwitchesTheCarOn) {
    {
        Rig r(3, [](SettingsStore& s) { cash(s, 1000, 3); });  // level 3 starts with the car off
        ASSERT_FALSE(r.gm->car1->activeSelf());
        r.gm->car1->setActive(true);
        r.gm->TakeBribeF();
        r.frames(1);
        EXPECT_EQ(r.store->getInt("Cash"), 1100);  // stored at once, shown counting up
        EXPECT_EQ(r.gm->Cash->text(), "1005");
        EXPECT_TRUE(r.obj("Hud/Coins/Coin0").activeSelf());
        r.seconds(3);
        EXPECT_EQ(r.store->getInt("Cash"), 1400);
        EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 4);
    }
    {
        Rig r(3, [](SettingsStore& s) { cash(s, 1000, 3); });  // the bribe alone, the car still off
        r.gm->TakeBribeF();
        r.seconds(3);
        EXPECT_EQ(r.store->getInt("Cash"), 1400);
        EXPECT_TRUE(r.obj("Hud/WinPanel").activeSelf());
    }
    {
        Rig r(0, [](SettingsStore& s) { cash(s, 50, 0); });  // the bike's win: ArrestF switches the car on
        r.gm->ArrestF();
        r.frames(1);
        EXPECT_TRUE(r.obj("Hud/Coins/Coin0").activeSelf());  // the coins fly
        r.seconds(3);
        EXPECT_EQ(r.store->getInt("Cash"), 350);
    }
}

TEST(WardenRewards, ALevelPaysItsRewardOnce) {
    Rig r(4, [](SettingsStore& s) { cash(s, 0, 4); });
    r.gm->ArrestF();
    r.frames(10);
    r.gm->ArrestF();
    r.seconds(1);
    r.gm->LevelCompletefunction();
    r.seconds(3);
    EXPECT_EQ(r.store->getInt("Cash"), 300);
    EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 5);
}

// A reward still pending when the level fails or is left pays and unlocks nothing.
TEST(WardenRewards, ARewardPendingWhenTheLevelFailsOrIsLeftPaysNothing) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> after;
    };
    const Case cases[] = {
        {"time-out, then restart", [](Rig& r) {
             r.gm->Timer = 0.01f;
             r.frames(2);
             r.gm->Restart();  // the time scale back to 1: the pending reward would run now
         }},
        {"restart", [](Rig& r) { r.gm->Restart(); }},
        {"menu", [](Rig& r) { r.gm->Menu(); }},
        {"skip", [](Rig& r) {
             Reachability::setOverride(true);
             r.gm->SkipYes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(2, [](SettingsStore& s) { cash(s, 1000, 2); });
        r.gm->ArrestF();
        r.frames(20);
        c.after(r);
        r.seconds(2);  // past the reward's second, before the next scene
        EXPECT_EQ(r.store->getInt("Cash"), 1000);
        EXPECT_FALSE(r.obj("Hud/WinPanel").activeSelf());
        EXPECT_LE(r.store->getInt("TUnlockedLevel"), 3);  // the skip's own unlock only
        if (std::string(c.name) != "skip") {
            EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 2);
        }
    }
}

// The truck's win shows the panel a second before the reward: Next pressed meanwhile still pays
// the reward and unlocks the level after the one won.
TEST(WardenRewards, NextPressedBeforeThePendingRewardStillUnlocksTheLevelWon) {
    Rig r(6, [](SettingsStore& s) { cash(s, 0, 6); });
    r.gm->car1->transform().setPosition(Vec3(60, 0, 60));  // off the rig's zones when ArrestF switches it on
    r.gm->GameWinPanel->setActive(true);
    r.gm->ArrestF();
    r.frames(10);
    r.gm->Next();
    EXPECT_EQ(r.store->getInt("TCurentLevel"), 7);
    r.seconds(2);
    EXPECT_EQ(r.store->getInt("TUnlockedLevel"), 7);
    EXPECT_EQ(r.store->getInt("Cash"), 300);
}

// A payment cut short by the car being switched off or the scene ending is paid in full.
TEST(WardenRewards, ACountUpCutShortIsPaidInFull) {
    Rig r(4, [](SettingsStore& s) { cash(s, 0, 4); });
    r.frames(1);
    CarConditioner::instance()->AddCash(300);
    r.frames(3);
    r.gm->car1->setActive(false);
    EXPECT_EQ(r.store->getInt("Cash"), 300);
    r.gm->car1->setActive(true);
    CarConditioner::instance()->AddCash(100);
    r.frames(2);
    r.world.reset();  // the scene ends
    EXPECT_EQ(r.store->getInt("Cash"), 400);
}

TEST(WardenRewards, TheCashNeverWraps) {
    Rig r(4, [](SettingsStore& s) { cash(s, INT_MAX - 3, 4); });
    r.frames(1);
    CarConditioner::instance()->AddCash(300);
    r.seconds(2);
    EXPECT_EQ(r.store->getInt("Cash"), INT_MAX);
    Reachability::setOverride(true);
    r.gm->FreeCash_Fun();
    EXPECT_EQ(r.store->getInt("Cash"), INT_MAX);
    r.gm->LevelCompletefunction();
    r.seconds(2);
    EXPECT_EQ(r.store->getInt("Cash"), INT_MAX);
}

// Level 8's time-out plays the losing cutscene, which stops the clock; extra time restarts it.
TEST(WardenRewards, ExtraTimeRestartsTheCountdown) {
    Rig r(8);
    r.gm->Timer = 0.01f;
    r.frames(2);
    r.gm->Timer_Stop();  // what the losing cutscene does
    r.gm->ExtraTimeFunction();
    r.gm->ExtraTimeYes();
    const float left = r.gm->Timer;
    r.seconds(1);
    EXPECT_NEAR(r.gm->Timer, left - 1.f, 0.05f);
}

// The one offer of a level used, the fail panel no longer offers it.
TEST(WardenRewards, TheFailPanelStopsOfferingExtraTimeOnceUsed) {
    Rig r(2);
    r.gm->Timer = 0.01f;
    r.frames(2);
    EXPECT_TRUE(r.obj("Hud/FailPanel/ExtraTime").activeSelf());
    r.gm->GameFailedPanel->setActive(false);
    r.gm->ExtraTimeFunction();
    r.gm->ExtraTimeYes();
    r.gm->Timer = 0.01f;
    AddsCalling::mark();
    r.frames(2);
    EXPECT_TRUE(r.obj("Hud/FailPanel").activeSelf());
    EXPECT_FALSE(r.obj("Hud/FailPanel/ExtraTime").activeSelf());
    EXPECT_EQ(AddsCalling::calls().at("Show_Ads"), 1);
}
