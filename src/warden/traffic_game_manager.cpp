/*
 * Runs one gameplay level from scene load to leaving it. awake picks the saved level, start fills
 * the HUD and places the actors, and update runs the clock and the good/bad bar. A level ends in
 * LevelCompletefunction, which pays once, or in GameOver; rewardPaid_, failed_ and leaving_ decide
 * whether a reward call still pending may pay. Next, Restart, Menu and SkipYes pass through
 * leaveLevel before they switch scene. The time scale is shared state: the pause and fail panels
 * slow it to 0.001, and resuming, extra time and leaving set it back to 1.
 */
#include "warden/traffic_game_manager.hpp"

#include "platform/ui/gameplay_pause.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "ads/adds_calling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "platform/vehicle/car_controller.hpp"
#include "state/keys.hpp"
#include "state/loading_screen.hpp"
#include "warden/car_conditioner.hpp"
#include "warden/conditioner.hpp"
#include "warden/cutscene.hpp"
#include "warden/timeline_controller.hpp"

using ds::Prefs::getInt;
using ds::Prefs::setInt;

ds::Handle<TrafficGameManager> TrafficGameManager::instance_;

// Null before awake has run and after onDestroy, so callers test the result or go through
// warden::controller(), which throws instead.
TrafficGameManager* TrafficGameManager::instance() { return instance_.get(); }

namespace {
const char* kGameplayScene = "TrafficGamePlayMain";

std::string cashText(int cash) { return std::to_string(cash) + " $"; }
}  // namespace

void TrafficGameManager::awake() {
    // Registered before the rest of the setup, because the zone classes reach the level through
    // this handle.
    instance_ = this;
    currentLevel = getInt(keys::TCurentLevel);
    if (currentLevel < 0 || currentLevel > 9) {
        // Only a hand-edited store holds this; play the first level rather than index past the data.
        ds::log::warn("saved {} is {}, outside 0..9: playing level 0", keys::TCurentLevel, currentLevel);
        currentLevel = 0;
        setInt(keys::TCurentLevel, 0);
    }
    // The player's components are looked up once and kept. PlayerAnim and Pl_Conditioner may be
    // null if the player lacks them, so their users test them first.
    rb = Player->getComponent<ds::Rigidbody>();
    Env->setActive(true);
    PlayerAnim = Player->getComponent<ds::Animator>();
    Pl_Conditioner = Player->getComponent<Conditioner>();
    // Only a stored 1 gives sound; any other value mutes the listener.
    ds::AudioListener::setVolume(getInt(keys::Volume_) == 1 ? 1.f : 0.f);
}

void TrafficGameManager::onDestroy() {
    // Cleared only while it still names this object: if another controller has registered
    // meanwhile, its entry must stay.
    if (instance_.get() == this) instance_.reset();
    ds::GameplayPause::withdraw(*this);
}

void TrafficGameManager::start() {
    // Leaving the window, or the back key with nothing on screen taking it, pauses the level, but
    // never over a panel that already stopped it or ends it.
    ds::GameplayPause::offer(*this, [this] { Pause(); }, [this] {
        // Answers whether a pause may happen now: any of these panels active in the scene refuses
        // it.
        for (const auto& p : {PausePanel, GameWinPanel, GameFailedPanel, ExtraTimePanel, TaskCompeletPanel, CustomizationPanel})
            if (p && p->activeInScene()) return false;
        // The 0.001 set by the pause and fail panels counts as already stopped here, as does any
        // other scale below one half.
        return world().timeScale() >= 0.5f;
    }, [this] { pauseWithoutAdvert(); });
    // Marks the free starting items as owned. Writing 1 again at each level start changes nothing
    // in a store that already has them.
    for (const char* k : {"ShirtsOwned0", "ShirtsOwned1", "PentsOwned0", "PentsOwned1", "TieOwned0", "ShoesOwned0"})
        setInt(k, 1);
    o = 0;
    // A store without a good/bad value starts the bar at 0.5.
    GoodBadBar->setValue(ds::Prefs::hasKey(keys::GoodBad) ? ds::Prefs::getFloat(keys::GoodBad) : 0.5f);
    ds::log::info("curentLevel :{}", currentLevel);
    // Child n of levels belongs to level n, and TaskInfo, ObjectiveTasks and times are indexed the
    // same way. at() throws if one of those lists is too short for the level.
    levels->transform().child(static_cast<std::size_t>(currentLevel)).object().setActive(true);
    task1 = ds::Localization::text(TaskInfo.at(static_cast<std::size_t>(currentLevel)));
    MissionBrief->setText(task1);
    task2 = ds::Localization::text(ObjectiveTasks.at(static_cast<std::size_t>(currentLevel)));
    StartObjective->setText(task2);
    Cash->setText(cashText(getInt(keys::Cash)));
    Timer = times.at(static_cast<std::size_t>(currentLevel));
    timertxt->setText(fmt::format("{}", Timer));
    if (ds::Transform* panel = MissionBrief->transform().parent()) panel->object().setActive(true);
    if (currentLevel != 3) car1->setActive(true);
    // Runs after the defaults above because it overrides them: the level's case writes its own
    // brief and may switch car1 off again.
    setUpLevel();
    ds::Analytics::logScreenView("Traffic GamePlay level : " + std::to_string(currentLevel));
}

// Child `pose` of the current level's object supplies a position and a rotation. In setUpLevel,
// pose 0 is for Player, 1 for the car, lifter or bike, and 2 for Bike.
void TrafficGameManager::putAtPose(ds::Object& obj, int pose) {
    ds::Transform& p = levels->transform().child(static_cast<std::size_t>(currentLevel)).child(static_cast<std::size_t>(pose));
    obj.transform().setPositionAndRotation(p.position(), p.rotation());
}

void TrafficGameManager::playCutscene(int cutscene) {
    auto* trigger = TimeLtlineController->getComponent<TimelineController>();
    if (!trigger) throw ds::MissingReference("TimeLtlineController has no TimelineController");
    // Set before Play, which asks for whichever value the trigger holds at that moment.
    trigger->cutscene = static_cast<Cutscene>(cutscene);
    trigger->Play();
}

// The term is what the localization lookup receives, so changing a wording in setUpLevel changes
// the lookup key as well. task1 keeps the resulting text.
void TrafficGameManager::showMission(const std::string& term) {
    task1 = ds::Localization::text(term);
    MissionBrief->setText(task1);
}

// Each case sets the brief, places what the level needs and switches vehicles and cameras. It
// relies on start having activated the level's child of levels and, except in level 3, car1.
void TrafficGameManager::setUpLevel() {
    switch (currentLevel) {
        case 0:
            playCutscene(static_cast<int>(Cutscene::WakeUp));
            showMission("Dress Up and goto work !!");
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            Bike->setActive(true);
            putAtPose(*Bike, 2);
            // Placed first and switched off last, so the car already stands at its pose when
            // something switches it on later, as cashCounter does.
            car1->setActive(false);
            break;
        case 1:
            playCutscene(static_cast<int>(Cutscene::Level2Start));
            showMission("Go in side and pickup camera !!");
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            // Found by position, so reordering the car's children would hide a different part.
            car1->transform().child(0).object().setActive(false);
            break;
        case 2:
            playCutscene(static_cast<int>(Cutscene::Level3Start));
            showMission("Go on your car and Fix the traffic signals!!");
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            Bike->setActive(false);
            putAtPose(*Bike, 2);
            break;
        case 3:
            playCutscene(static_cast<int>(Cutscene::Level4Start));
            showMission("Go on your bike and Arrest the person who caused the accident!!");
            // start leaves the car off for this level; it is on only while the actors are placed
            // and goes off again at the end of the case.
            car1->setActive(true);
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            Bike->setActive(true);
            putAtPose(*Bike, 2);
            car1->setActive(false);
            break;
        case 4:
            playCutscene(static_cast<int>(Cutscene::Level5Start));
            showMission("Catch that Taxi Driver, Hurry!!");
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            break;
        case 5:
            playCutscene(static_cast<int>(Cutscene::Level6Start));
            showMission("Remove the wrong Parked Cars!!");
            car1->setActive(false);
            // The lifter is the only actor placed here; the player keeps the position the scene
            // gave him.
            putAtPose(*lifter, 1);
            break;
        // The one case without an opening cutscene; it switches playerCam on and DrvCam off
        // itself.
        case 6:
            putAtPose(*Player, 0);
            showMission("Place the right sign boards on roads!!");
            car1->setActive(false);
            playerCam->setActive(true);
            DrvCam->setActive(false);
            break;
        case 7:
            playCutscene(static_cast<int>(Cutscene::Level8Start));
            showMission("Catch the speeding car hurry!!");
            car1->setActive(true);
            Bike->setActive(false);
            putAtPose(*Bike, 2);
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            break;
        case 8:
            playCutscene(static_cast<int>(Cutscene::Level9Start));
            showMission("Catch the speeding car hurry!!");
            car1->setActive(false);
            Player->setActive(false);
            // bike is a different field from Bike. In this level it takes the place of both Player
            // and car1, which are switched off.
            bike->setActive(true);
            DrvCam->setActive(false);
            playerCam->setActive(false);
            putAtPose(*bike, 1);
            // Reached by position: the fourth child of bike's fourth child. The order of children
            // in the scene must stay as it is.
            bike->transform().child(3).child(3).object().setActive(true);
            break;
        case 9:
            playCutscene(static_cast<int>(Cutscene::Level10Start));
            showMission("Girl is injurd go fast and help her!!");
            car1->setActive(true);
            putAtPose(*Player, 0);
            putAtPose(*car1, 1);
            Bike->setActive(false);
            putAtPose(*Bike, 2);
            break;
        default: break;  // no such level: nothing to set up
    }
}

void TrafficGameManager::update() {
    // Seconds left never go below 0: the clock still runs, very slowly, under the fail panel, and
    // would show "0:-1" there and eat into the extra time.
    if (!GameWinPanel->activeSelf() && TimeCounter) Timer = std::max(0.f, Timer - ds::Time::deltaTime());
    // Rounded once, then split: rounding the seconds after taking the minutes showed "0:60".
    const int shown = static_cast<int>(std::round(Timer));
    // For example, 65.4 s left rounds to 65 and splits into 1 and 5, shown as "1:5" because the
    // parts are not padded.
    const int minutes = shown / 60;
    const int seconds = shown % 60;
    // Gameover arms the time-out. It is lowered below so that GameOver is called once and not on
    // each frame at zero; ExtraTimeYes raises it again.
    if (Timer <= 0 && Gameover) {
        timertxt->setText("0:0");
        Timer = 0;
        GameOver();
        ds::AudioListener::setVolume(0);
        Gameover = false;
    } else {
        if (Timer < 10) timertxt->color = ds::Color{1, 0, 0, 1};
        timertxt->setText(std::to_string(minutes) + ":" + std::to_string(seconds));
    }
    if (Fade->activeSelf()) invoke(&TrafficGameManager::FadeActiveFalse, 2.5f);
    const float dt = ds::Time::deltaTime();
    // A bribe lowers the bar by 0.25 a second until GB clears the flag about 0.5 s later, so by
    // roughly 0.125 in all. The value is stored on each of these frames, so leaving midway keeps
    // what has moved so far.
    if (Bribe) {
        GoodBadBar->setValue(GoodBadBar->value() + dt * -0.25f);
        ds::Prefs::setFloat(keys::GoodBad, GoodBadBar->value());
        invoke(&TrafficGameManager::GB, 0.5f);
    }
    // The same movement upwards for an arrest, ended by the same GB call.
    if (Areest) {
        GoodBadBar->setValue(GoodBadBar->value() + dt * 0.25f);
        ds::Prefs::setFloat(keys::GoodBad, GoodBadBar->value());
        invoke(&TrafficGameManager::GB, 0.5f);
    }
}

ds::Object* TrafficGameManager::markerOrigin() const {
    // The warden on foot, else the vehicle he drives or rides.
    if (Player && Player->activeInScene()) return Player.get();
    // A vehicle counts only if it is active and its CarController is under player control, so
    // parked ones are passed over. Should two qualify, the order of this list decides.
    for (ds::Object* v : {car1.get(), Bike.get(), bike.get(), Truck.get(), lifter.get()}) {
        if (!v || !v->activeInScene()) continue;
        auto* drive = v->getComponent<ds::CarController>();
        if (drive && drive->playerControl) return v;
    }
    return nullptr;
}

void TrafficGameManager::lateUpdate() {
    auto* s = ds::NavIndicatorService::current();
    if (!s) return;
    // Set anew each frame because the player changes between walking and driving. Done in
    // lateUpdate, so the frame's updates have already switched or moved him.
    s->setOrigin(markerOrigin());
    // updateElement switches off only the per-frame refresh; the origin is kept current either
    // way.
    if (updateElement) s->refresh();
}

// Ends whichever bar movement is running; update schedules it.
void TrafficGameManager::GB() {
    Areest = false;
    Bribe = false;
}

void TrafficGameManager::FadeActiveFalse() { Fade->setActive(false); }

// Gives callers a live counter or an exception, so they need no null test. As a side effect car1
// stays switched on afterwards, even in a level that had put it away.
CarConditioner& TrafficGameManager::cashCounter() {
    // The counter lives on the car; switching the car on registers it at once.
    if (!car1->activeSelf()) car1->setActive(true);
    CarConditioner* counter = CarConditioner::instance();
    if (!counter) throw ds::MissingReference(car1->path() + " has no CarConditioner, so there is no cash counter");
    return *counter;
}

void TrafficGameManager::LevelCompletefunction() {
    cancelInvoke(&TrafficGameManager::LevelCompletefunction);  // a second pending call has nothing left to do
    // LevelUpAfterTime, ArrestF and TakeBribeF can each have scheduled this call. The guard lets
    // one reward through, and none after a failure or once the level is being left.
    if (rewardPaid_ || failed_ || leaving_ || GameFailedPanel->activeSelf()) {
        ds::log::info("level {}: no reward (paid {}, failed {}, left {})", currentLevel, rewardPaid_, failed_ || GameFailedPanel->activeSelf(), leaving_);
        return;
    }
    // Raised before the payout, so any later call stops at the guard above.
    rewardPaid_ = true;
    // Read by the real-input tests: how much of the level's clock the player needed.
    const float given = currentLevel >= 0 && currentLevel < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(currentLevel)] + extraGiven_ : 0.f;
    ds::log::info("level {} won: {:.0f} s of the clock used, {:.0f} s left", currentLevel, given - Timer, Timer);
    // A store with no cash entry is given 300 to start with, before the reward of 300 is added.
    if (!ds::Prefs::hasKey(keys::Cash)) {
        setInt(keys::Cash, 300);
        Cash->setText(cashText(300));
    }
    CarConditioner& counter = cashCounter();
    counter.AddCash(300);
    Cash->setText(cashText(counter.shownCash()));
    // The level won is the one this scene plays: Next may already have raised the saved one.
    if (currentLevel == getInt(keys::TUnlockedLevel)) setInt(keys::TUnlockedLevel, currentLevel + 1);
    LevelCompleteStuff();
}

// Only shows the win; paying and unlocking belong to LevelCompletefunction, so calling this alone
// gives no reward. Once the panel is on, update stops the clock and GameOver returns at once.
void TrafficGameManager::LevelCompleteStuff() {
    GameWinPanel->setActive(true);
    world().setTimeScale(1);
    // After an arrest or a bribe the win comes at 1 s and CoinAniOff at 2 s, so the flag is
    // cleared here without waiting for it. No counter means there is nothing to clear.
    if (CarConditioner* counter = CarConditioner::instance()) counter->CoinAni_ = false;
    AddsCalling::Show_Ads();
    ds::Analytics::logScreenView("Traffic Completed Level : " + std::to_string(currentLevel));
}

void TrafficGameManager::GameOver() {
    // A level whose win panel is open can no longer be failed.
    if (GameWinPanel->activeSelf()) return;
    // Together with the cancel below this drops a reward still on its way, and it refuses one
    // scheduled later until ExtraTimeYes lowers the flag.
    failed_ = true;
    cancelInvoke(&TrafficGameManager::LevelCompletefunction);
    // Level 8 is lost with a cutscene instead of the fail panel, and Bribe makes the good/bad bar
    // fall. The early return leaves the time scale alone, so the cutscene is not slowed.
    if (getInt(keys::TCurentLevel) == 8) {
        BikeCanvas->setActive(false);
        playCutscene(static_cast<int>(Cutscene::Level9Lose));
        Bribe = true;
        return;
    }
    GameFailedPanel->setActive(true);
    AddsCalling::Show_Ads();
    ds::Analytics::logScreenView("Traffic Failed Level : " + std::to_string(currentLevel));
    // Slowed, not stopped: 30 real seconds on the panel still move scaled time on by 0.03 s.
    world().setTimeScale(0.001f);
}

// The name is a string the compiler cannot check, so renaming LevelCompletefunction means changing
// it here and in describe. A GameOver within the 2 s cancels the reward.
void TrafficGameManager::LevelUpAfterTime() { invoke("LevelCompletefunction", 2.f); }
// Has no effect if the win panel has opened by the time the 2 s are over, since GameOver then
// returns at once.
void TrafficGameManager::LevelFailedAfterTime() { invoke("GameOver", 2.f); }

// Every way out calls this before the scene is switched. Next runs it twice, the second time
// through Restart, which then finds no reward pending.
void TrafficGameManager::leaveLevel() {
    // Leaving the win panel before its reward has run pays it now; leaving any other way drops it.
    if (GameWinPanel->activeSelf() && isInvoking(&TrafficGameManager::LevelCompletefunction)) LevelCompletefunction();
    cancelInvoke(&TrafficGameManager::LevelCompletefunction);
    // Raised last: if it were set earlier, LevelCompletefunction's guard would refuse the payment
    // made above.
    leaving_ = true;
}

void TrafficGameManager::Next() {
    // Drops a Next that is still scheduled, which would otherwise raise the saved level a second
    // time.
    cancelInvoke(&TrafficGameManager::Next);
    leaveLevel();
    const int level = getInt(keys::TCurentLevel);
    // Saved level 8 becomes 9, the last one. From 9 the game goes on with a random earlier level.
    if (level <= 8) {
        setInt(keys::TCurentLevel, level + 1);
    } else {
        world().setTimeScale(1);
        static std::mt19937 rng{std::random_device{}()};
        // Both ends are included, so levels 1 to 7 can come up and 0, 8 and 9 cannot. The
        // generator is static and so is seeded once per program run.
        setInt(keys::TCurentLevel, std::uniform_int_distribution<int>(1, 7)(rng));
    }
    // Loads the same gameplay scene again; its awake then reads the level just saved.
    Restart();
}

void TrafficGameManager::Restart() {
    leaveLevel();
    // A panel may have left the scale at 0.001, where any wait in scaled time would last a
    // thousand times longer.
    world().setTimeScale(1);
    startRoutine(Loading(kGameplayScene));
}

void TrafficGameManager::Menu() {
    leaveLevel();
    world().setTimeScale(1);
    // A pause or a time-out leaves the listener at 0, so the volume is raised before the menu
    // takes over.
    ds::AudioListener::setVolume(1);
    loading->setActive(true);
    startRoutine(Loading("Main Menu"));
}

// The name is taken by value and moved on, so nothing here refers to the caller's string once the
// routine runs.
ds::Routine TrafficGameManager::Loading(std::string levelName) {
    return loadscreen::waitThenSwitch(loading, std::move(levelName));
}

// The same stop as pauseWithoutAdvert, with an advert on top.
void TrafficGameManager::Pause() {
    pauseWithoutAdvert();
    AddsCalling::Show_Ads();
}

// Also handed to GameplayPause in start as its last callback. The panel, the silence and the slow
// time scale belong together; Resume reverses all three.
void TrafficGameManager::pauseWithoutAdvert() {
    PausePanel->setActive(true);
    ds::AudioListener::setVolume(0);
    world().setTimeScale(0.001f);
}

void TrafficGameManager::Resume() {
    ds::AudioListener::setVolume(1);
    world().setTimeScale(1);
    PausePanel->setActive(false);
}

void TrafficGameManager::SkipOpen() {
    SkipYes();
    ds::Analytics::logScreenView("Traffic Skipped Level : " + std::to_string(currentLevel));
}

void TrafficGameManager::SkipYes() {
    // Offline nothing changes: the level stays, no scene is loaded and no advert is asked for.
    if (!ds::Reachability::online()) return;
    leaveLevel();
    const int level = getInt(keys::TCurentLevel);
    if (level <= 8) {
        setInt(keys::TCurentLevel, level + 1);
        setInt(keys::TUnlockedLevel, getInt(keys::TUnlockedLevel) + 1);
        world().loadScene(world().activeScene().name());
    } else {
        // Level 9 has no successor, so epv is stored and the ModeSelection scene is loaded instead
        // of another level.
        setInt(keys::epv, 1);
        startRoutine(Loading("ModeSelection"));
    }
    world().setTimeScale(1);
    loading->setActive(true);
    AddsCalling::Show_Rewarded_Ads();
}

void TrafficGameManager::ExtraTimeFunction() {
    // extralivecheck remembers that the level's single offer has been made. The first call opens
    // the panel; a second one fails the level straight away.
    if (extralivecheck) {
        GameOver();
        return;
    }
    ExtraTimePanel->setActive(true);
    extralivecheck = true;
    // The level's one offer is made: the fail panel offers it no more.
    if (ExtraTimeBtn) ExtraTimeBtn->setActive(false);
}

void TrafficGameManager::ExtraTimeYes() {
    ExtraTimePanel->setActive(false);
    Timer += 30;
    // Has to grow together with Timer, because the win log computes the time used from both. With
    // 120 s given, one extension and 20 s left, that is 150 - 20 = 130 s.
    extraGiven_ += 30;
    world().setTimeScale(1);
    ds::AudioListener::setVolume(1);
    // Arms the time-out again, which update lowered when the clock ran out; without it the added
    // seconds would run down with no failure at the end. failed_ is lowered next because it would
    // block the reward.
    Gameover = true;
    failed_ = false;
    TimeCounter = true;  // a losing cutscene may have stopped the clock
    // Failed by walking into the river: the extra time goes on from the bank, not in the water.
    if (Conditioner* c = Pl_Conditioner.get()) c->backToDryLand();
}

void TrafficGameManager::ExtraTimeNo() {
    // Full speed comes first: GameOver slows time again for the fail panel, but for level 8 it
    // leaves the scale as it finds it, and the losing cutscene has to play.
    world().setTimeScale(1);
    ExtraTimePanel->setActive(false);
    GameOver();
}

void TrafficGameManager::FreeCash_Fun() {
    if (!ds::Reachability::online()) return;
    // cashPlus works on the stored amount, so this sum needs no live counter and does not switch
    // the car on as cashCounter would.
    setInt(keys::Cash, CarConditioner::cashPlus(getInt(keys::Cash), 300));
    showCashEverywhere();
    freeCash_Btn->setActive(false);
    AddsCalling::Show_Rewarded_Ads();
}

void TrafficGameManager::CoinAniOff() {
    // Handles at most five coins, and only as many as both lists hold: five coins with three back
    // positions means three are put back.
    for (std::size_t i = 0; i < 5 && i < Coins.size() && i < CoinsBackPos.size(); ++i) {
        ds::Transform& back = CoinsBackPos[i]->transform();
        Coins[i]->transform().setPositionAndRotation(back.position(), back.rotation());
        Coins[i]->setActive(false);
    }
    // Asks for the instance directly, because cashCounter would switch the car on, or throw, just
    // to clear a flag.
    if (CarConditioner* counter = CarConditioner::instance()) counter->CoinAni_ = false;
}

// Sets off three things: the bar falls at once, the win follows after 1 s and the coins go back
// after 2 s. The 100 paid here comes on top of the win's 300, so a bribe brings 400.
void TrafficGameManager::TakeBribeF() {
    Bribe = true;
    invoke(&TrafficGameManager::CoinAniOff, 2.f);
    invoke(&TrafficGameManager::LevelCompletefunction, 1.f);
    CarConditioner& counter = cashCounter();
    counter.CoinAni_ = true;
    counter.AddCash(100);
}

// Runs to the same timing as TakeBribeF, but the bar rises and nothing is paid beyond the win's
// own reward.
void TrafficGameManager::ArrestF() {
    Areest = true;
    car1->setActive(true);
    // The warden salutes the arrest; the Gait hands the arm to the salute's rules meanwhile.
    if (ds::Animator* a = PlayerAnim.get()) {
        a->setBool("Salute", true);
        // Ends the salute at 0.9 s, just before the win is due at 1 s.
        invoke(&TrafficGameManager::SaluteDone, 0.9f);
    }
    invoke(&TrafficGameManager::CoinAniOff, 2.f);
    invoke(&TrafficGameManager::LevelCompletefunction, 1.f);
    cashCounter().CoinAni_ = true;
}

void TrafficGameManager::SaluteDone() {
    // Fetched and tested again, because the animator may have gone in the 0.9 s since the salute
    // began.
    if (ds::Animator* a = PlayerAnim.get()) a->setBool("Salute", false);
}

void TrafficGameManager::RateUs() { AddsCalling::Show_Rating(); }

void TrafficGameManager::describe(ds::ClassInfo<TrafficGameManager>& c) {
    using T = TrafficGameManager;
    // Scene data and calls by name depend on these strings, so a changed string breaks the link.
    // Names that differ only in case or an underscore are separate members: Bike and bike, Fade
    // and fade, point2 and point_2, LastCam and lastCam.
    c.field("TaskInfo", &T::TaskInfo)
        .field("ObjectiveTasks", &T::ObjectiveTasks)
        .field("times", &T::times)
        .field("Timer", &T::Timer)
        .field("Gameover", &T::Gameover)
        .field("TimeCounter", &T::TimeCounter)
        .field("extralivecheck", &T::extralivecheck)
        .field("Bribe", &T::Bribe)
        .field("Areest", &T::Areest)
        .field("task1", &T::task1)
        .field("task2", &T::task2)
        .field("updateElement", &T::updateElement)
        .field("currentLevel", &T::currentLevel)
        .field("wayPointCount", &T::wayPointCount)
        .field("MaxWayPoints", &T::MaxWayPoints)
        .field("o", &T::o)
        .field("levels", &T::levels)
        .field("Player", &T::Player)
        .field("Env", &T::Env)
        .field("car1", &T::car1)
        .field("Bike", &T::Bike)
        .field("bike", &T::bike)
        .field("lifter", &T::lifter)
        .field("playerCam", &T::playerCam)
        .field("DrvCam", &T::DrvCam)
        .field("TimeLtlineController", &T::TimeLtlineController)
        .field("MissionBrief", &T::MissionBrief)
        .field("StartObjective", &T::StartObjective)
        .field("timertxt", &T::timertxt)
        .field("Cash", &T::Cash)
        .field("GoodBadBar", &T::GoodBadBar)
        .field("Coins", &T::Coins)
        .field("CoinsBackPos", &T::CoinsBackPos)
        .field("freeCash_Btn", &T::freeCash_Btn)
        .field("Fade", &T::Fade)
        .field("GameWinPanel", &T::GameWinPanel)
        .field("GameFailedPanel", &T::GameFailedPanel)
        .field("PausePanel", &T::PausePanel)
        .field("ExtraTimePanel", &T::ExtraTimePanel)
        .field("loading", &T::loading)
        .field("BikeCanvas", &T::BikeCanvas)
        .field("TaskCompeletPanel", &T::TaskCompeletPanel)
        .field("ExtraTimeBtn", &T::ExtraTimeBtn)
        .field("Actionbtn", &T::Actionbtn)
        .field("doorBtn", &T::doorBtn)
        .field("CarExitBtn", &T::CarExitBtn)
        .field("GetOffBikeBtn", &T::GetOffBikeBtn)
        .field("runBtn", &T::runBtn)
        .field("GamePlayControls", &T::GamePlayControls)
        .field("playerCnt", &T::playerCnt)
        .field("CarCnt", &T::CarCnt)
        .field("TaskPanel", &T::TaskPanel)
        .field("HornON", &T::HornON)
        .field("col", &T::col)
        .field("Truck", &T::Truck)
        .field("CustomizationPanel", &T::CustomizationPanel)
        .field("SpeedCamInPlayerHand", &T::SpeedCamInPlayerHand)
        .field("CarBack", &T::CarBack)
        .field("PutCamHere", &T::PutCamHere)
        .field("lastpoint", &T::lastpoint)
        .field("LastCam", &T::LastCam)
        .field("fadepanel", &T::fadepanel)
        .field("guy1", &T::guy1)
        .field("guy2", &T::guy2)
        .field("Pos1", &T::Pos1)
        .field("Pos2", &T::Pos2)
        .field("Camera", &T::Camera)
        .field("TruckDriver", &T::TruckDriver)
        .field("point1", &T::point1)
        .field("point_2", &T::point_2)
        .field("cameraOye", &T::cameraOye)
        .field("SpikesBtn", &T::SpikesBtn)
        .field("AIOYE", &T::AIOYE)
        .field("BridgePoint", &T::BridgePoint)
        .field("lastOye", &T::lastOye)
        .field("DosraBackpoint", &T::DosraBackpoint)
        .field("singalpoint", &T::singalpoint)
        .field("last_", &T::last_)
        .field("nextpoint", &T::nextpoint)
        .field("aik", &T::aik)
        .field("du", &T::du)
        .field("teen", &T::teen)
        .field("lift", &T::lift)
        .field("LiftBtn", &T::LiftBtn)
        .field("ParkCar1", &T::ParkCar1)
        .field("ParkCar2", &T::ParkCar2)
        .field("next1", &T::next1)
        .field("next2", &T::next2)
        .field("point2", &T::point2)
        .field("Spikes", &T::Spikes)
        .method("Timer_Stop", &T::Timer_Stop)
        .method("Timer_Start", &T::Timer_Start)
        .method("GB", &T::GB)
        .method("FadeActiveFalse", &T::FadeActiveFalse)
        .method("LevelCompletefunction", &T::LevelCompletefunction)
        .method("LevelCompleteStuff", &T::LevelCompleteStuff)
        .method("GameOver", &T::GameOver)
        .method("LevelUpAfterTime", &T::LevelUpAfterTime)
        .method("LevelFailedAfterTime", &T::LevelFailedAfterTime)
        .method("Next", &T::Next)
        .method("Restart", &T::Restart)
        .method("Menu", &T::Menu)
        .method("Pause", &T::Pause)
        .method("Resume", &T::Resume)
        .method("SkipOpen", &T::SkipOpen)
        .method("SkipYes", &T::SkipYes)
        .method("ExtraTimeFunction", &T::ExtraTimeFunction)
        .method("ExtraTimeYes", &T::ExtraTimeYes)
        .method("ExtraTimeNo", &T::ExtraTimeNo)
        .method("FreeCash_Fun", &T::FreeCash_Fun)
        .method("ArrestF", &T::ArrestF)
        .method("TakeBribeF", &T::TakeBribeF)
        .method("CoinAniOff", &T::CoinAniOff)
        .method("SaluteDone", &T::SaluteDone)
        .method("RateUs", &T::RateUs)
        .method("ActionBtn_Fun", &T::ActionBtn_Fun)
        .method("PickIteam", &T::PickIteam)
        .method("PutItemInCar", &T::PutItemInCar)
        .method("dosra", &T::dosra)
        .method("lastCam", &T::lastCam)
        .method("signal", &T::signal)
        .method("fade", &T::fade)
        .method("Door_Fun", &T::Door_Fun)
        .method("ExitCarBtnFun", &T::ExitCarBtnFun)
        .method("BikeGetOffBtnF", &T::BikeGetOffBtnF)
        .method("HornBtn_Fun", &T::HornBtn_Fun)
        .method("InfoBtn", &T::InfoBtn)
        .method("CustomizeBackFunc", &T::CustomizeBackFunc)
        .method("NavOn", &T::NavOn)
        .method("CanControl", &T::CanControl)
        .method("TimeResume", &T::TimeResume)
        .method("SetPlayer_Pos_Rot", &T::SetPlayer_Pos_Rot)
        .method("Player_Cnt_ActiveFalse", &T::Player_Cnt_ActiveFalse)
        .method("Player_Run", &T::Player_Run);
    // Gets the same ClassInfo, so whatever it registers joins the names above and must not repeat
    // one of them.
    describeWardrobe(c);
}
DS_REGISTER(TrafficGameManager)
