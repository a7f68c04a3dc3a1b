/*
 * Runs a level selection screen whose state lives in the preferences. On start the stored unlock
 * number decides which buttons open; a chosen level goes back into the preferences, and the scene
 * change follows as a delayed call. Unlocking writes the new number first and then redraws the
 * grid from it.
 */
#include "frontend/level_selection.hpp"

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

void LevelSelection::start() {
    world().setTimeScale(1);
    unlockLevelNum = ds::Prefs::getInt(keys::UnlockedLevel);
    ds::log::info("Unlocked Level : {}", unlockLevelNum);
    levelgrid::refresh(levels.get(), unlockLevelNum, kBadgeChild);
    // Only a stored 1 gives sound; any other value mutes the listener.
    ds::AudioListener::setVolume(ds::Prefs::getInt(keys::Volume_) == 1 ? 1.f : 0.f);
    ds::Analytics::logScreenView("Family Level Selection");
}

void LevelSelection::PlayLevel(int lvl) {
    // The level is stored before the scene change is scheduled, since loadScene passes only the
    // scene and no level number.
    ds::Prefs::setInt(keys::CurentLevel, lvl);
    ds::Prefs::save();
    if (ds::Object* l = loading.get()) l->setActive(true);
    AddsCalling::Show_Ads();
    // The delayed call lets PlayLevel return with the loading panel already on.
    invoke(&LevelSelection::LOAD, kLoadDelay);
}

void LevelSelection::LOAD() { world().loadScene(scenes::GamePlay); }

// The argument is the index of the highest level to open, not a count: 4 opens buttons 0 to 4 and
// puts the badge on 5. The unlock is stored before the advert is requested and does not depend on
// its outcome.
void LevelSelection::UnlockLevelsOnVideo(int a) {
    ds::Prefs::setInt(keys::UnlockedLevel, a);
    levelgrid::refresh(levels.get(), a, kBadgeChild);
    AddsCalling::Show_Rewarded_Ads();
}

void LevelSelection::BackButton() {
    if (ds::Object* l = loading.get()) l->setActive(true);
    world().loadScene(scenes::Customization);
}

void LevelSelection::RateUs() { AddsCalling::Show_Rating(); }

ds::Routine LevelSelection::Loading(std::string scene) {
    return loadscreen::percentage(loadscreen::kLevelSelection, LoadingText, std::move(scene));
}

void LevelSelection::describe(ds::ClassInfo<LevelSelection>& c) {
    using T = LevelSelection;
    c.inherits<ds::Behaviour>()
        .field("loading", &T::loading)
        .field("LoadingText", &T::LoadingText)
        .field("levels", &T::levels)
        .method("PlayLevel", &T::PlayLevel)
        .method("LOAD", &T::LOAD)
        .method("UnlockLevelsOnVideo", &T::UnlockLevelsOnVideo)
        .method("BackButton", &T::BackButton)
        .method("RateUs", &T::RateUs);
}
DS_REGISTER(LevelSelection)
