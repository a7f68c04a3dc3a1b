// The Family level flow on the rig scene.
#include <gtest/gtest.h>

#include <set>

#include "family/game_manager.hpp"
#include "family_rig.hpp"
#include "platform/anim/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/render/mesh_renderer.hpp"

using namespace ds;
using family_test::Rig;

// Passing -1 to the rig leaves the level start on index 0. Level indexes count from zero while the
// names sent to analytics count from one, so index 0 is reported as "Level 1 Started" and index 3
// as "Level 4 Started".
TEST(FamilyLevel, NoSavedLevelPlaysTheTutorialLevel) {
    Rig r(-1);
    ASSERT_NE(r.gm, nullptr);
    EXPECT_EQ(r.gm->currentLevel, 0);
    EXPECT_TRUE(r.obj("Levels/Level0").activeSelf());
    EXPECT_FALSE(r.obj("Levels/Level1").activeSelf());
    EXPECT_TRUE(r.obj("Env").activeSelf());
    EXPECT_TRUE(r.gm->skipBtn->activeSelf());
    EXPECT_EQ(r.gm->task2, "objective 0");
    EXPECT_EQ(r.text(*r.gm->MissionBrief2), "objective 0");
    EXPECT_TRUE(r.gm->MissionAnim->getBool("MissionAnim"));
    EXPECT_EQ(r.gm->anim.get(), r.obj("Father").getComponent<Animator>());
    EXPECT_EQ(r.obj("Father").transform().position(), Vec3(0, 0.05f, 0));
    EXPECT_EQ(r.adCalls("Remove_Banner"), 1);
    EXPECT_EQ(r.views(), std::vector<std::string>{"Level 1 Started"});
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.f);  // "Volume_" missing: sound off
}

TEST(FamilyLevel, StartPutsTheFatherAtTheLevelsStartPoint) {
    Rig r(3, [](SettingsStore& s) { s.setInt("Volume_", 1); });
    EXPECT_TRUE(r.obj("Levels/Level3").activeSelf());
    EXPECT_FALSE(r.gm->Baloon1->activeSelf());
    const Transform& start = r.obj("Levels/Level3/Start").transform();
    const Transform& father = r.obj("Father").transform();
    EXPECT_NEAR(glm::distance(father.position(), start.position()), 0.f, 0.02f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is held against 1. Comparing the components one by one could fail for a father who
    // faces exactly the right way.
    EXPECT_NEAR(std::abs(glm::dot(father.rotation(), start.rotation())), 1.f, 1e-3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.f);
    EXPECT_EQ(r.views(), std::vector<std::string>{"Level 4 Started"});
}

// If the seven levels 1 to 7 are equally likely, twelve rounds all landing on one level have a
// chance of 7 in 7^12, about one in two billion, so the last check does not fail by bad luck in
// practice.
TEST(FamilyLevel, TheLastLevelHasNoSkipAndNextPlaysARandomMiddleLevel) {
    std::set<int> seen;
    for (int round = 0; round < 12; ++round) {
        Rig r(9);
        EXPECT_FALSE(r.gm->skipBtn->activeSelf());
        r.gm->Next();
        // Next() has written the new level to the store by the time it returns, so no waiting is
        // needed before this read. The scene itself follows later.
        const int next = r.getInt("CurentLevel");
        EXPECT_GE(next, 1);
        EXPECT_LE(next, 7);
        seen.insert(next);
    }
    EXPECT_GT(seen.size(), 1u);  // random, not a fixed level
}

TEST(FamilyLevel, NextMovesOnAndLoadsTheSceneAfterTheLoadingPanel) {
    Rig r(3);
    // Only the difference from this count is checked, so loads made while the rig was being built
    // do not matter.
    const auto before = r.world->scenesLoaded();
    r.gm->Next();
    EXPECT_EQ(r.getInt("CurentLevel"), 4);
    EXPECT_TRUE(r.gm->loading->activeSelf());
    // The loading wait is 2.5 s. At 2.4 s the load must not have happened, and the 0.2 s below
    // carry the clock to 2.6 s, just past it.
    r.seconds(2.4f);
    EXPECT_EQ(r.world->scenesLoaded(), before);
    r.seconds(0.2f);
    EXPECT_EQ(r.world->scenesLoaded(), before + 1);
    // The level is asked of instance() and not of r.gm, which was taken before the scene was
    // loaded again.
    EXPECT_EQ(GameManager::instance()->currentLevel, 4);
}

TEST(FamilyLevel, CompletingUnlocksOnlyTheHighestLevelAndPays200) {
    struct Case {
        int level, unlocked, wantUnlocked;
    };
    // The unlocked level moves only when the level just finished equals it: 3 with 3 stored gives
    // 4, while 3 with 7 stored stays 7. The case 5 with 2 stored stays 2, which rules out taking
    // the larger of the stored value and level + 1, since that would give 6.
    for (Case c : {Case{3, 3, 4}, Case{3, 7, 7}, Case{0, 0, 1}, Case{5, 2, 2}}) {
        Rig r(c.level, [&](SettingsStore& s) { s.setInt("UnlockedLevel", c.unlocked); });
        EXPECT_FALSE(Prefs::hasKey("Points"));
        r.gm->LevelCompletefunction();
        EXPECT_EQ(r.getInt("UnlockedLevel"), c.wantUnlocked) << "level " << c.level << " unlocked " << c.unlocked;
        // With no "Points" key the first completion leaves 400. With the key present a completion
        // adds 200, as the 400 to 600 case below shows.
        EXPECT_EQ(r.getInt("Points"), 400) << "the first completion ever";
        EXPECT_TRUE(r.gm->gameWinDailog->activeSelf());
    }
    // Replaying level 3 once 4 is open: 200 more, nothing unlocked.
    Rig r(3, [](SettingsStore& s) {
        s.setInt("UnlockedLevel", 4);
        s.setInt("Points", 400);
    });
    r.gm->LevelCompletefunction();
    EXPECT_EQ(r.getInt("UnlockedLevel"), 4);
    EXPECT_EQ(r.getInt("Points"), 600);
}

TEST(FamilyLevel, SkippingRaisesTheUnlockedLevelWhateverItWas) {
    Rig r(3, [](SettingsStore& s) { s.setInt("UnlockedLevel", 7); });
    // The skip depends on whether a network can be reached. The override fixes that answer, so the
    // test does not depend on the machine it runs on.
    Reachability::setOverride(true);
    r.views();
    // The level start has already sent "Level 4 Started". The mark leaves it out, so the list
    // compared below holds only what the skip sends.
    Analytics::current()->mark();
    r.gm->SkipOpen();
    EXPECT_EQ(r.getInt("CurentLevel"), 4);
    // The skip adds one to the stored value, 7 to 8, and does not look at the level skipped. Had
    // it used level + 1, the result would be 4.
    EXPECT_EQ(r.getInt("UnlockedLevel"), 8);
    EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 1);
    EXPECT_FLOAT_EQ(r.world->timeScale(), 1.f);
    EXPECT_TRUE(r.gm->loading->activeSelf());
    EXPECT_EQ(r.views(), std::vector<std::string>{"Level 4 Skipped"});
    r.frames(1);  // reloaded at once, no loading wait
    EXPECT_EQ(GameManager::instance()->currentLevel, 4);
}

TEST(FamilyLevel, SkippingTheLastLevelPlaysAMiddleOne) {
    Rig r(9, [](SettingsStore& s) { s.setInt("UnlockedLevel", 9); });
    Reachability::setOverride(true);
    r.gm->SkipYes();
    EXPECT_GE(r.getInt("CurentLevel"), 1);
    EXPECT_LE(r.getInt("CurentLevel"), 7);
    // Skipping the last level is the exception to the raise by one: the stored 9 stays 9.
    EXPECT_EQ(r.getInt("UnlockedLevel"), 9);
}

TEST(FamilyLevel, SkippingOfflineShowsTheNoVideoNoticeInsteadOfFreezingTheLevel) {
    Rig r(3);
    Reachability::setOverride(false);
    // The question panel is opened by hand so that finding it closed at the end proves that the
    // skip closed it.
    r.gm->skipSureDailog->setActive(true);
    r.gm->SkipOpen();
    EXPECT_EQ(r.getInt("CurentLevel"), 3);
    EXPECT_FALSE(Prefs::hasKey("UnlockedLevel"));
    EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 0);
    EXPECT_FALSE(r.gm->loading->activeSelf());
    // The level does stand still while the notice is up. What matters is that NoVideoOK() ends
    // this, because an offline skip brings no advert and no reload that could set the time scale
    // back to 1.
    EXPECT_FLOAT_EQ(r.world->timeScale(), 0.f);
    EXPECT_TRUE(r.gm->skipDailog->activeSelf());
    EXPECT_FALSE(r.gm->skipSureDailog->activeSelf());
    r.gm->NoVideoOK();
    EXPECT_FLOAT_EQ(r.world->timeScale(), 1.f);
    EXPECT_FALSE(r.gm->skipDailog->activeSelf());
}

TEST(FamilyLevel, TheCountdownStartsAtFiveSecondsAndShows119AtSix) {
    // A standard top banner, as the advert start-up sets it; the level takes the banners down as
    // it starts ("banner" 0), so its banner rule at 5 s has none to ask for.
    Rig r(2, [](SettingsStore& s) { s.setInt("banner", 2); });
    EXPECT_TRUE(r.gm->MissionBrief);
    EXPECT_FALSE(r.obj("Canvas/WalkControls").activeSelf());
    // The waits add up to 4.9, 5.1, 5.3, 6.05 and 7.05 s. Each stands just before or just after an
    // event: the countdown starting at 5 s, the brief leaving at 5.1 s, and the ticks at 6 s and 7
    // s.
    r.seconds(4.9f);
    EXPECT_EQ(r.timer(), "120");  // the scene's own text until the countdown runs
    r.seconds(0.2f);
    EXPECT_EQ(r.adCalls("Top_Banner"), 0);
    EXPECT_TRUE(r.obj("Canvas/WalkControls").activeSelf());
    r.seconds(0.2f);
    EXPECT_FALSE(r.gm->MissionBrief) << "the brief goes 0.1 s after the countdown starts";
    r.seconds(0.75f);
    EXPECT_EQ(r.timer(), "119");
    r.seconds(1);
    EXPECT_EQ(r.timer(), "118");
}

TEST(FamilyLevel, ExtraTimeTakenAtTenGivesAFresh120) {
    Rig r(1);
    auto red = [&] { return r.gm->timerText->color == Color{1, 0, 0, 1}; };
    // After 5 s of brief, 105 counted seconds leave 120 - 105 = 15. The extra half second keeps
    // the checks midway between two ticks, where rounding of frame times cannot change the number
    // shown.
    r.seconds(5 + 105 + 0.5f);  // 15 shown
    EXPECT_EQ(r.timer(), "15");
    EXPECT_FALSE(r.gm->moretime->activeSelf());
    r.seconds(1);
    EXPECT_EQ(r.timer(), "14");
    EXPECT_TRUE(r.gm->moretime->activeSelf());
    EXPECT_TRUE(red());
    EXPECT_FALSE(r.gm->animatedtext->activeSelf());
    r.seconds(4);
    EXPECT_EQ(r.timer(), "10");
    Analytics::current()->mark();
    r.gm->extratime();
    EXPECT_EQ(r.views(), std::vector<std::string>{"ExtraTime 2 Clicked"});
    r.seconds(1);
    EXPECT_EQ(r.timer(), "9");
    EXPECT_FALSE(red());
    EXPECT_FALSE(r.gm->moretime->activeSelf());
    EXPECT_TRUE(r.gm->animatedtext->activeSelf());
    // In spite of its name, timeup is the mark left by an extra-time press. The tick that shows 9
    // has already used it up, and the fresh 120 comes with the tick after it.
    EXPECT_FALSE(r.gm->timeup);
    r.seconds(1);
    EXPECT_EQ(r.timer(), "120");
    EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 0);
    r.seconds(3);
    EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 1) << "the advert is asked for 4.5 s after the press";
    // The clock has run 3 s since it showed 120. It needs 120 - 14 = 106 s to reach 14, so 103 s
    // remain, and the offer must appear again at the same number.
    r.seconds(120 - 14 - 3);
    EXPECT_EQ(r.timer(), "14");
    EXPECT_TRUE(r.gm->moretime->activeSelf());
}

TEST(FamilyLevel, TheTimeOutShowsZeroAndTheFailPanelAndStops) {
    Rig r(4);
    r.seconds(5 + 120 + 0.5f);
    EXPECT_EQ(r.timer(), "0");
    EXPECT_TRUE(r.gm->gameOverDailog->activeSelf());
    EXPECT_FALSE(r.gm->moretime->activeSelf());
    // Time has to keep running here, or the clock staying at 0 during the next 3 s would prove
    // nothing.
    EXPECT_FLOAT_EQ(r.world->timeScale(), 1.f);
    r.gm->timeup = true;  // a late extra-time press brings nothing back
    r.seconds(3);
    EXPECT_EQ(r.timer(), "0");
}

TEST(FamilyLevel, PauseFreezesTheCountdownAndResumeTurnsTheSoundOn) {
    Rig r(5);
    // 7.5 s less 5 s of brief is 2.5 s of countdown, so two ticks have passed and 118 shows. The
    // odd half second outlasts the pause, and one more second after Resume() gives 117.
    r.seconds(7.5f);
    EXPECT_EQ(r.timer(), "118");
    r.gm->Pause();
    EXPECT_TRUE(r.gm->pauseDailog->activeSelf());
    EXPECT_FLOAT_EQ(r.world->timeScale(), 0.f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.f);
    EXPECT_EQ(r.adCalls("Show_Ads"), 1);
    r.seconds(5);
    EXPECT_EQ(r.timer(), "118");
    r.gm->Resume();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.f) << "on even though \"Volume_\" is 0";
    EXPECT_FALSE(r.gm->pauseDailog->activeSelf());
    r.seconds(1);
    EXPECT_EQ(r.timer(), "117");
    r.gm->ControllsOn();
    EXPECT_TRUE(r.gm->controllsDailog->activeSelf());
    r.seconds(3);
    EXPECT_EQ(r.timer(), "117");
    r.gm->ControllsOff();
    EXPECT_FLOAT_EQ(r.world->timeScale(), 1.f);
    EXPECT_FALSE(r.gm->controllsDailog->activeSelf());
}

TEST(FamilyLevel, InfoFunFoldsAndUnfoldsTheObjectiveOnlyFor0And1) {
    Rig r(0);
    Animator& a = *r.gm->MissionAnim;
    // Values other than 0 and 1 are tried while the objective is open, and 2 again while it is
    // folded. An implementation that treated them as either 0 or 1 would be caught in one of the
    // two states.
    for (int bad : {2, -1}) {
        r.gm->InfoFun(bad);
        EXPECT_TRUE(a.getBool("MissionAnim")) << bad;
    }
    r.gm->InfoFun(0);
    EXPECT_FALSE(a.getBool("MissionAnim"));
    r.gm->InfoFun(2);
    EXPECT_FALSE(a.getBool("MissionAnim"));
    r.gm->InfoFun(1);
    EXPECT_TRUE(a.getBool("MissionAnim"));
}

TEST(FamilyLevel, MenuLoadsTheMainMenuAfterTheLoadingPanel) {
    Rig r(2);
    r.gm->Pause();
    r.gm->Menu();
    // The loading wait counts running time. If Menu() left the pause's time scale of 0 in place,
    // the wait would never end and the main menu would not load.
    EXPECT_FLOAT_EQ(r.world->timeScale(), 1.f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.f);
    EXPECT_TRUE(r.gm->loading->activeSelf());
    r.seconds(2.6f);
    EXPECT_EQ(r.world->activeScene().name(), "Main Menu");
    EXPECT_EQ(GameManager::instance(), nullptr);
}

TEST(FamilyLevel, TheCelebrationWashesTheCarPutsOutTheFireAndLeavesTheBowl) {
    {
        Rig r(6);
        r.gm->LevelUpParticles();
        auto* mr = r.obj("Levels/Level6/T1/T1_0").getComponent<MeshRenderer>();
        EXPECT_EQ(mr->material.get(), r.gm->carMat.get());
        EXPECT_EQ(mr->drawColor(), r.gm->carMat->color);
        EXPECT_TRUE(r.move->winParticles->activeSelf());
    }
    {
        Rig r(5);
        r.gm->LevelUpParticles();
        EXPECT_FALSE(r.obj("Levels/Level5/T1").activeSelf());
    }
    {
        Rig r(2);
        Transform& bowl = r.move->pickpointRightHand->transform().child(5);
        // A copy of the world position is taken before the celebration. Detaching the bowl from
        // the hand must leave it where it is seen, not move it to its old offset from the hand.
        const Vec3 at = bowl.position();
        r.gm->LevelUpParticles();
        EXPECT_EQ(bowl.parent(), nullptr);
        EXPECT_NEAR(glm::distance(bowl.position(), at), 0.f, 1e-4f);
        EXPECT_TRUE(r.move->winParticles->activeSelf());
    }
}

TEST(FamilyLevel, ExtraTimePressedWhileOneShowsIsGrantedNotLost) {
    Rig r(3);
    r.seconds(5 + 119 + 0.5f);
    ASSERT_EQ(r.timer(), "1");
    r.gm->extratime();
    r.seconds(1);
    // The tick to 0 still happens, but the pending press keeps the fail panel away, and the next
    // tick starts again from 120.
    EXPECT_EQ(r.timer(), "0");
    EXPECT_FALSE(r.gm->gameOverDailog->activeSelf()) << "the extra time was asked for before the clock ran out";
    EXPECT_FALSE(r.gm->moretime->activeSelf());
    r.seconds(1);
    EXPECT_EQ(r.timer(), "120");
    r.seconds(3);
    EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 1);
}

TEST(FamilyLevel, AWinOrALeavingWithSecondsLeftMeetsNoTimeOutUnderTheLoadingPanel) {
    // Won with 2 s left, then each way out of the win panel; and the menu from the pause with 1 s
    // left. The loading wait is 2.5 s of running time, longer than what was left.
    struct Case {
        const char* how;
        bool win;
        // A pointer to a member function lets one loop body run each way of leaving the level.
        void (GameManager::*leave)();
    };
    for (Case c : {Case{"next", true, &GameManager::Next}, Case{"restart", true, &GameManager::Restart},
                   Case{"menu", true, &GameManager::Menu}, Case{"menu from the pause", false, &GameManager::Menu}}) {
        SCOPED_TRACE(c.how);
        Rig r(2);
        r.seconds(5 + (c.win ? 118 : 119) + 0.5f);
        if (c.win) {
            r.gm->LevelCompletefunction();
            // This frame lets the win panel appear before the marks are set, so adverts or views
            // that come with it are not counted against the leaving.
            r.frames(1);
        } else {
            r.gm->Pause();
        }
        // Pause() asks for an advert itself, so without this mark the check for zero "Show_Ads"
        // calls would fail in the pause case.
        AddsCalling::mark();
        Analytics::current()->mark();
        (r.gm->*c.leave)();
        // 2.4 s is longer than the 1 or 2 s left on the clock but shorter than the loading wait,
        // so the old level is still there to be checked when its time would have run out.
        r.seconds(2.4f);
        EXPECT_FALSE(r.gm->gameOverDailog->activeSelf());
        EXPECT_EQ(r.adCalls("Show_Ads"), 0);
        for (const std::string& v : r.views()) EXPECT_EQ(v.find("Failed"), std::string::npos) << v;
    }
}
