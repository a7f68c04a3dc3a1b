/*
 * Leads from the mode choice to the next scene and keeps the lock on one of the modes. The epv
 * preference holds that lock: start() opens the button if it is 1, and LoadDadGame either enters
 * the mode or, on a locked one, unlocks it and stays here. The panel and button changes are
 * repeated by start() on later visits, as only the preference is stored.
 */
#include "frontend/mode_selection.hpp"

#include "ads/adds_calling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "state/scene_names.hpp"

namespace {
void show(const ds::Handle<ds::Object>& o, bool on) {
    if (ds::Object* p = o.get()) p->setActive(on);
}
}  // namespace

void ModeSelection::start() {
    if (ds::Prefs::getInt(keys::epv) == 1) {
        show(video, false);
        if (ds::Button* b = EP2.get()) b->setInteractable(true);
    }
    ds::AudioListener::setVolume(ds::Prefs::getInt(keys::Volume_) == 1 ? 1.f : 0.f);
    ds::Analytics::logScreenView("Mode Selection");
}

// The first call while epv is 0 only unlocks; it takes a second call to load the scene.
void ModeSelection::LoadDadGame() {
    if (ds::Prefs::getInt(keys::epv) != 0) {
        // The panel is shown after the scene is requested, here and in the other loading methods,
        // which relies on loadScene returning while this object still exists.
        world().loadScene(scenes::Customization);
        show(loading, true);
        ds::Analytics::logScreenView("Dad Mode");
        return;
    }
    // Opened for good before the advert is asked for, whatever the advert does.
    show(video, false);
    if (ds::Button* b = EP2.get()) b->setInteractable(true);
    ds::Prefs::setInt(keys::epv, 1);
    AddsCalling::Show_Rewarded_Ads();
    ds::Analytics::logScreenView("EP 2 Unlocked after RV");
}

void ModeSelection::LoadWardenGmae() {
    world().loadScene(scenes::TrafficLevelSelection);
    show(loading, true);
    ds::Analytics::logScreenView("Traffic Mode");
}

void ModeSelection::BackBtn() {
    world().loadScene(scenes::MainMenu);
    show(loading, true);
}

void ModeSelection::RateUs() { AddsCalling::Show_Rating(); }

void ModeSelection::describe(ds::ClassInfo<ModeSelection>& c) {
    using T = ModeSelection;
    c.inherits<ds::Behaviour>()
        .field("loading", &T::loading)
        .field("video", &T::video)
        .field("EP2", &T::EP2)
        .method("LoadDadGame", &T::LoadDadGame)
        .method("LoadWardenGmae", &T::LoadWardenGmae)
        .method("BackBtn", &T::BackBtn)
        .method("RateUs", &T::RateUs);
}
DS_REGISTER(ModeSelection)
