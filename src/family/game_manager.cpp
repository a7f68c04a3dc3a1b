/*
 * Takes one level from setup to outcome. awake picks the saved level, start places the player and
 * shows the first objective, and five seconds later ads2 starts the countdown routine and brings
 * up the objects in W1P. The level then ends in the fail panel from Timer, the win panel from
 * LevelCompletefunction, or a scene change; levelWon and leaving_ are how the last two stop the
 * countdown. Panels freeze and release play through the world's time scale. The next level travels
 * through the saved CurentLevel value, so it has to be written before the scene loads, for the new
 * awake to read.
 */
#include "family/game_manager.hpp"

#include "platform/ui/gameplay_pause.hpp"

#include <algorithm>
#include <random>

#include "ads/adds_calling.hpp"
#include "family/move.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "state/keys.hpp"

using ds::Prefs::getInt;
using ds::Prefs::setInt;

ds::Handle<GameManager> GameManager::instance_;

GameManager* GameManager::instance() { return instance_.get(); }

namespace {
const char* kGameplayScene = "Game Play";

// A level from 1 to 7 after the last one (never the tutorial, never 8 or 9 again at once).
int randomReplayLevel() {
    // Static, so it is seeded once and its sequence carries on across scene reloads.
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(1, 7)(rng);
}

// Looks at child 0 and no further, so the order of children in the scene matters; a missing child
// and a child without text both throw, with the object's path in the message.
ds::Text& firstChildText(ds::Object& o) {
    ds::Text* t = o.transform().childCount() ? o.transform().child(0).object().getComponent<ds::Text>() : nullptr;
    if (!t) throw ds::MissingReference(o.path() + " has no text as its first child");
    return *t;
}
}  // namespace

void GameManager::awake() {
    instance_ = this;
    currentLevel = getInt(keys::CurentLevel);
    // With no levels object the count falls back to 10, so saved values 0 to 9 pass the check
    // below and 10 does not.
    const int count = levels ? static_cast<int>(levels->transform().childCount()) : 10;
    if (currentLevel < 0 || currentLevel >= count) {
        // Only a hand-edited store holds this; play the first level rather than index past the levels.
        ds::log::warn("saved {} is {}, outside 0..{}: playing level 0", keys::CurentLevel, currentLevel, count - 1);
        currentLevel = 0;
        // The store is corrected as well as the member, because Next, SkipYes and
        // LevelCompletefunction read the level from the store again.
        setInt(keys::CurentLevel, 0);
    }
    Env->setActive(true);
}

void GameManager::onDestroy() {
    // Clears the handle only while it still points here, so a newer manager that has already
    // registered itself in awake is not wiped out.
    if (instance_.get() == this) instance_.reset();
    // The callbacks offered in start capture this object, so they must not outlive it.
    ds::GameplayPause::withdraw(*this);
}

void GameManager::start() {
    world().setTimeScale(1);
    // Leaving the window, or the back key with nothing on screen taking it, pauses the level, but
    // never over a panel that already stopped it or ends it.
    ds::GameplayPause::offer(*this, [this] { Pause(); }, [this] {
        // An unset handle is skipped, and one visible panel is enough to refuse the pause. The
        // loading panel counts too, so a level being left is not paused.
        for (const auto& p : {pauseDailog, gameOverDailog, gameWinDailog, controllsDailog, skipSureDailog, skipDailog, loading})
            if (p && p->activeInScene()) return false;
        // Catches a stop that none of the listed panels shows: the stops in this class set the
        // scale to 0 and play runs at 1, so half separates the two.
        return world().timeScale() >= 0.5f;
    }, [this] { pauseWithoutAdvert(); });
    invoke(&GameManager::ads2, 5.f);
    // Child 0 of the level's root marks where the player starts and which way he faces.
    ds::Transform& start0 = levels->transform().child(static_cast<std::size_t>(currentLevel)).child(0);
    player->transform().setPosition(start0.position());
    player->transform().setRotation(start0.rotation());
    levels->transform().child(static_cast<std::size_t>(currentLevel)).object().setActive(true);
    if (currentLevel >= 9) skipBtn->setActive(false);
    anim = player->getComponent<ds::Animator>();
    MissionAnim = MissionBrief2->getComponent<ds::Animator>();
    if (MissionAnim) MissionAnim->setBool("MissionAnim", true);
    // at() throws when TaskInfo has no entry for this level, so the list needs one term for each
    // playable level.
    showObjective(TaskInfo.at(static_cast<std::size_t>(currentLevel)));
    AddsCalling::Remove_Banner();
    // Only a stored 1 gives sound; any other value starts the level muted.
    ds::AudioListener::setVolume(getInt(keys::Volume_) == 1 ? 1.f : 0.f);
    ds::Analytics::logScreenView("Level " + std::to_string(currentLevel + 1) + " Started");
}

ds::Transform& GameManager::target(int n) const {
    return levels->transform().child(static_cast<std::size_t>(currentLevel)).child(static_cast<std::size_t>(n));
}

// The translated text stays in task2, which Move copies into its own field straight after calling
// this for a use step.
void GameManager::showObjective(const std::string& term) {
    task2 = ds::Localization::text(term);
    firstChildText(*MissionBrief2).setText(task2);
}

// The text goes in before the bubble is activated, so it does not appear with its previous words.
// The translation is returned because callers keep it in their own fields.
std::string GameManager::writeBubble(ds::Object& bubble, const std::string& term) {
    std::string text = ds::Localization::text(term);
    firstChildText(bubble).setText(text);
    bubble.setActive(true);
    return text;
}

void GameManager::ads2() {
    // Until this is true, Move's update turns key and pad walking into 0.
    countdownStarted = true;
    startRoutine(Timer());
    if (MissionBrief) world().destroy(*MissionBrief, 0.1f);
    for (auto& o : W1P)
        if (o) o->setActive(true);
    // The tutorial's first hint speaks of the walk control, so it comes up with it, not over the brief.
    if (currentLevel == 0) {
        // The first PlayerWalk call sets TutDone, so the hint stays away from a player who has
        // already walked; with no Move in the scene it still comes up.
        const Move* mv = Move::instance();
        if (!mv || !mv->TutDone) Baloon1->setActive(true);
    }
    applyTopBannerRule();
}

// One pass of the loop is one second of the clock. The first number written is 119, after one
// second, and an undisturbed run reaches 0 and the fail panel after 120 passes.
ds::Routine GameManager::Timer() {
    int remaining = 120;
    const int startValue = 120;
    // Captures remaining and startValue by reference, which stays valid across the waits because a
    // coroutine's locals live in its frame.
    auto checkExtraTime = [&] {
        if (!timeup) return;
        // One above the full time because the loop subtracts before it writes: 121 becomes 120 on
        // the next pass.
        remaining = startValue + 1;
        timerText->color = ds::Color{0, 0, 0, 1};
        moretime->setActive(false);
        animatedtext->setActive(true);
        timeup = false;
    };
    // Honours a request raised before the clock started; the first number shown is then 120
    // instead of 119.
    checkExtraTime();
    co_await ds::seconds(1.f);
    for (;;) {
        // A won level has its one outcome, and a level being left has none: the clock that runs
        // on under the loading wait must not reach a time-out.
        if (levelWon || leaving_) co_return;
        --remaining;
        // Counts on through extra time while remaining jumps back. If it is granted at 10 left,
        // 110 steps are used, and the next pass gives 111 used with 120 left.
        ++clockUsed_;
        secondsLeft_ = std::max(remaining, 0);
        // The warning look starts on pass 106 of a full clock (120 - 106 = 14) and is set again on
        // each later pass until checkExtraTime undoes it.
        if (remaining <= 14) {
            moretime->setActive(true);
            timerText->color = ds::Color{1, 0, 0, 1};
            animatedtext->setActive(false);
        }
        timerText->setText(std::to_string(remaining));
        // Extra time pressed while "1" showed arrives with the "0": it is granted, not lost while
        // its advert still plays.
        if (remaining <= 0 && !timeup) {
            gameOverDailog->setActive(true);
            moretime->setActive(false);
            co_return;
        }
        checkExtraTime();
        co_await ds::seconds(1.f);
    }
}

// Only raises the flag; Timer applies it at its next step, so the added time does not wait for the
// advert, which is asked for 4.5 s later.
void GameManager::extratime() {
    timeup = true;
    invoke(&GameManager::ads, 4.5f);
    ds::Analytics::logScreenView("ExtraTime " + std::to_string(currentLevel + 1) + " Clicked");
}

void GameManager::ads() { AddsCalling::Show_Rewarded_Ads(); }

void GameManager::ControllsOn() {
    world().setTimeScale(0);
    controllsDailog->setActive(true);
}

void GameManager::ControllsOff() {
    world().setTimeScale(1);
    controllsDailog->setActive(false);
}

void GameManager::LevelCompletefunction() {
    // A level pays and unlocks once, however many calls reach here (the end point of the
    // driving-away level can be walked into twice).
    if (levelWon) return;
    levelWon = true;
    // A store without points counts as 200, so the first win there leaves 400.
    if (!ds::Prefs::hasKey(keys::Points)) setInt(keys::Points, 200);
    setInt(keys::Points, getInt(keys::Points) + 200);
    // Only winning the newest unlocked level opens another: with 6 saved as unlocked, winning
    // level 6 makes it 7, while replaying level 3 leaves it at 6.
    if (getInt(keys::CurentLevel) == getInt(keys::UnlockedLevel)) setInt(keys::UnlockedLevel, getInt(keys::UnlockedLevel) + 1);
    ds::log::info("Unlocked Level : {}", getInt(keys::UnlockedLevel));
    ds::log::info("Family level {} won: {} s of the clock used, {} s left", currentLevel, clockUsed_, secondsLeft_);
    LevelCompleteStuff();
}

// Switches the panels only; points and unlocking belong to LevelCompletefunction, so calling this
// directly pays nothing.
void GameManager::LevelCompleteStuff() {
    // A completion scheduled before a time-out can arrive after the fail panel: the win is then the
    // one outcome on screen.
    gameOverDailog->setActive(false);
    gameWinDailog->setActive(true);
}

void GameManager::Next() {
    // Drops a Next that is still scheduled, which would otherwise move the saved level on a second
    // time.
    cancelInvoke(&GameManager::Next);
    const int level = getInt(keys::CurentLevel);
    // Level 7 leads to 8 and 8 to 9; from 9 on a random level from 1 to 7 follows.
    setInt(keys::CurentLevel, level > 8 ? randomReplayLevel() : level + 1);
    Restart();
}

// Leaves the saved level alone, so on its own it replays the same one; Next relies on this after
// saving a new level.
void GameManager::Restart() {
    world().setTimeScale(1);
    startRoutine(Loading(kGameplayScene));
}

// The scene name is taken by value so that the routine owns it: a reference to the caller's
// temporary string would dangle after the first wait.
ds::Routine GameManager::Loading(std::string sceneName) {
    leaving_ = true;
    world().setTimeScale(1);
    loading->setActive(true);
    co_await ds::seconds(2.5f);
    // Pausing during the wait can change both the time scale and the volume, so both are put back
    // before the next scene loads.
    world().setTimeScale(1);
    ds::AudioListener::setVolume(1);
    world().loadScene(sceneName);
}

void GameManager::Menu() {
    world().setTimeScale(1);
    ds::AudioListener::setVolume(1);
    loading->setActive(true);
    startRoutine(Loading("Main Menu"));
}

void GameManager::Pause() {
    pauseWithoutAdvert();
    AddsCalling::Show_Ads();
}

void GameManager::pauseWithoutAdvert() {
    ds::AudioListener::setVolume(0);
    world().setTimeScale(0);
    pauseDailog->setActive(true);
}

void GameManager::Resume() {
    ds::AudioListener::setVolume(1);
    world().setTimeScale(1);
    pauseDailog->setActive(false);
}

// Goes straight on to the skip without asking. Online, SkipYes sets time going again; offline, it
// stays stopped under the notice until NoVideoOK.
void GameManager::SkipOpen() {
    world().setTimeScale(0);
    SkipYes();
}

void GameManager::SkipYes() {
    if (!ds::Reachability::online()) {
        // Offline no video can be offered: say so rather than leave the level frozen behind no
        // panel (the notice's OK sets the time going again).
        skipSureDailog->setActive(false);
        skipDailog->setActive(true);
        return;
    }
    const int level = getInt(keys::CurentLevel);
    if (level <= 8) {
        setInt(keys::CurentLevel, level + 1);
        setInt(keys::UnlockedLevel, getInt(keys::UnlockedLevel) + 1);
    } else {
        setInt(keys::CurentLevel, randomReplayLevel());
    }
    // Set by hand because a skip loads the scene directly instead of going through Loading.
    leaving_ = true;
    world().setTimeScale(1);
    loading->setActive(true);
    // Reloads the current scene by name; what changes is the saved level that the new awake will
    // read.
    world().loadScene(world().activeScene().name());
    AddsCalling::Show_Rewarded_Ads();
    // currentLevel still holds the skipped level, as only the store has moved on: skipping index 3
    // saves 4 and logs "Level 4 Skipped".
    ds::Analytics::logScreenView("Level " + std::to_string(currentLevel + 1) + " Skipped");
}

void GameManager::SkipClose() {
    world().setTimeScale(1);
    skipSureDailog->setActive(false);
}

void GameManager::NoVideoOK() {
    world().setTimeScale(1);
    skipDailog->setActive(false);
}

// 1 sets the animator flag as start does, 0 clears it, and other values are ignored.
void GameManager::InfoFun(int a) {
    if (a != 0 && a != 1) return;
    if (MissionAnim) MissionAnim->setBool("MissionAnim", a == 1);
}

void GameManager::RateUs() { AddsCalling::Show_Rating(); }

// Can run twice for one level, since Move calls it at the end point and again from EndFunction
// three seconds later, so each step has to bear repeating.
void GameManager::LevelUpParticles() {
    Move* mv = Move::instance();
    switch (currentLevel) {
        case 6: {
            ds::Transform& body = levels->transform().child(6).child(1).child(0);
            auto* mr = body.object().getComponent<ds::MeshRenderer>();
            if (!mr) throw ds::MissingReference(body.object().path() + " has no MeshRenderer for the clean car");
            mr->setMaterial(carMat.get());
            break;
        }
        case 5: levels->transform().child(5).child(1).object().setActive(false); break;
        case 2:
            if (mv && mv->pickpointRightHand) {
                ds::Transform& hp = mv->pickpointRightHand->transform();
                // The count is checked because child 5 exists only with six or more children; once
                // it is detached, a hand that had six has five and a repeat call does nothing.
                if (hp.childCount() > 5) hp.child(5).setParent(nullptr, true);
            }
            break;
        default: break;
    }
    if (mv && mv->winParticles) mv->winParticles->setActive(true);
}

void GameManager::describe(ds::ClassInfo<GameManager>& c) {
    using T = GameManager;
    // Members are registered under text names that repeat their spelling, so renaming a member
    // does not change the name it is found by. The private routines and counters and asynLoading
    // are not registered.
    c.field("pauseDailog", &T::pauseDailog)
        .field("gameOverDailog", &T::gameOverDailog)
        .field("gameWinDailog", &T::gameWinDailog)
        .field("controllsDailog", &T::controllsDailog)
        .field("skipSureDailog", &T::skipSureDailog)
        .field("skipDailog", &T::skipDailog)
        .field("loading", &T::loading)
        .field("skipBtn", &T::skipBtn)
        .field("nextbtn", &T::nextbtn)
        .field("ActionBtn", &T::ActionBtn)
        .field("ActionFinalBtn", &T::ActionFinalBtn)
        .field("Baloon1", &T::Baloon1)
        .field("Baloon2", &T::Baloon2)
        .field("Baloon3", &T::Baloon3)
        .field("MissionBrief", &T::MissionBrief)
        .field("MissionBrief2", &T::MissionBrief2)
        .field("LeftRightBaloon", &T::LeftRightBaloon)
        .field("moretime", &T::moretime)
        .field("animatedtext", &T::animatedtext)
        .field("timeup", &T::timeup)
        .field("timerText", &T::timerText)
        .field("Env", &T::Env)
        .field("player", &T::player)
        .field("levels", &T::levels)
        .field("carMat", &T::carMat)
        .field("W1P", &T::W1P)
        .field("holding", &T::holding)
        .field("Earnings", &T::Earnings)
        .field("GamePlayEarnings", &T::GamePlayEarnings)
        .field("currentLevel", &T::currentLevel)
        .field("Tasks", &T::Tasks)
        .field("TaskInfo", &T::TaskInfo)
        .field("anim", &T::anim)
        .field("MissionAnim", &T::MissionAnim)
        .field("PlantPlaced", &T::PlantPlaced)
        .field("GameOverOnce", &T::GameOverOnce)
        .field("task1", &T::task1)
        .field("task2", &T::task2)
        .field("baloon", &T::baloon)
        .field("baloon2", &T::baloon2)
        .field("baloon3", &T::baloon3)
        .method("ads2", &T::ads2)
        .method("extratime", &T::extratime)
        .method("ads", &T::ads)
        .method("ControllsOn", &T::ControllsOn)
        .method("ControllsOff", &T::ControllsOff)
        .method("LevelCompletefunction", &T::LevelCompletefunction)
        .method("LevelCompleteStuff", &T::LevelCompleteStuff)
        .method("Next", &T::Next)
        .method("Restart", &T::Restart)
        .method("Menu", &T::Menu)
        .method("Pause", &T::Pause)
        .method("Resume", &T::Resume)
        .method("SkipOpen", &T::SkipOpen)
        .method("SkipYes", &T::SkipYes)
        .method("SkipClose", &T::SkipClose)
        .method("NoVideoOK", &T::NoVideoOK)
        .method("InfoFun", &T::InfoFun)
        .method("RateUs", &T::RateUs)
        .method("LevelUpParticles", &T::LevelUpParticles);
    // ---- The chores' chain (task_chain.cpp): its methods are registered here -----------------
    c.field("endScheduled", &T::endScheduled)
        .field("levelWon", &T::levelWon)
        .field("countdownStarted", &T::countdownStarted)
        .method("ActionFun", &T::ActionFun)
        .method("ActionWork", &T::ActionWork)
        .method("Finish", &T::Finish)
        .method("ActionFinal", &T::ActionFinal)
        .method("AnimFalse", &T::AnimFalse)
        .method("PickUpAnimFalse", &T::PickUpAnimFalse)
        .method("HoldAnimFalse", &T::HoldAnimFalse);
    // ---- end of the chain's block -------------------------------------------------------------
}
DS_REGISTER(GameManager)
