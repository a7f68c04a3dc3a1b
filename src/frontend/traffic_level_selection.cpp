/*
 * Runs a level selection screen on its own pair of preference keys, separate from those of
 * LevelSelection. The stored unlock number opens the grid on start, and a chosen level is stored
 * before the loading routine begins. Both leaving for a level and going back show the loading
 * panel and run that same routine, with only the scene name differing.
 */
#include "frontend/traffic_level_selection.hpp"

#include <string>

#include "ads/adds_calling.hpp"
#include "frontend/level_grid.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "state/loading_screen.hpp"
#include "state/scene_names.hpp"

void TrafficLevelSelection::start() {
    unlockLevelNum = ds::Prefs::getInt(keys::TUnlockedLevel);
    ds::log::info("TUnlocked Level : {}", unlockLevelNum);
    // The callback logs each level index that refresh opens; with 2 stored it logs 0, 1 and 2.
    levelgrid::refresh(levels.get(), unlockLevelNum, kBadgeChild, [](int i) { ds::log::info("Value : {}", i); });
    ds::AudioListener::setVolume(ds::Prefs::getInt(keys::Volume_) == 1 ? 1.f : 0.f);
    ds::Analytics::logScreenView("Traffic warden Level Selection ");
}

void TrafficLevelSelection::PlayLevel(int lvl) {
    // Written first so that the number is in place before the routine can bring in the next scene.
    ds::Prefs::setInt(keys::TCurentLevel, lvl);
    if (ds::Object* l = loading.get()) l->setActive(true);
    startRoutine(LoadAsyncronously(std::string(scenes::TrafficGamePlayMain)));
    AddsCalling::Show_Ads();
}

// Takes the highest level index to open and stores it, so the next start() opens the same buttons.
// The grid is redrawn at once, without waiting for the advert.
void TrafficLevelSelection::UnlockLevelsOnVideo(int a) {
    ds::Prefs::setInt(keys::TUnlockedLevel, a);
    levelgrid::refresh(levels.get(), a, kBadgeChild);
    AddsCalling::Show_Rewarded_Ads();
}

void TrafficLevelSelection::BackButton() {
    // The panel goes on before the routine starts, so the wait is covered from the first frame.
    if (ds::Object* l = loading.get()) l->setActive(true);
    startRoutine(LoadAsyncronously(std::string(scenes::MainMenu)));
}

void TrafficLevelSelection::RateUs() { AddsCalling::Show_Rating(); }

ds::Routine TrafficLevelSelection::LoadAsyncronously(std::string scene) {
    return loadscreen::percentage(loadscreen::kTrafficLevelSelection, LoadingText, std::move(scene));
}

void TrafficLevelSelection::describe(ds::ClassInfo<TrafficLevelSelection>& c) {
    using T = TrafficLevelSelection;
    c.inherits<ds::Behaviour>()
        .field("loading", &T::loading)
        .field("LoadingText", &T::LoadingText)
        .field("levels", &T::levels)
        .method("PlayLevel", &T::PlayLevel)
        .method("UnlockLevelsOnVideo", &T::UnlockLevelsOnVideo)
        .method("BackButton", &T::BackButton)
        .method("RateUs", &T::RateUs);
}
DS_REGISTER(TrafficLevelSelection)
