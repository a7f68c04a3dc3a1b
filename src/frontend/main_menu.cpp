/*
 * Drives the menu's panels, sound state and scene changes from values kept in the preferences. On
 * start the CheckLanguage flag decides between the first-run settings and the normal menu, and the
 * stored volume sets both the listener and the sound buttons. Choosing a language takes two steps:
 * SelectLanguage remembers the name, then SetLanguage_Pref shows a confirmation and schedules
 * LanguagePanelFalse, which closes the panels and logs that name.
 */
#include "frontend/main_menu.hpp"

#include "ads/adds_calling.hpp"
#include "platform/anim/pulse_tween.hpp"
#include "platform/core/world.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "state/loading_screen.hpp"
#include "state/scene_names.hpp"

namespace {
// An unset or expired handle is skipped, so a scene may leave panels out.
void show(const ds::Handle<ds::Object>& o, bool on) {
    if (ds::Object* p = o.get()) p->setActive(on);
}
}  // namespace

void MainMenu::start() {
    world().setTimeScale(1);
    myAudio = object().getComponent<ds::AudioSource>();
    // This flag is written by CheckLanguage(), not by SetLanguage_Pref(), which stores LanguageSet
    // instead. Until it is 1, each start shows the first-run panel again.
    const bool settingsDone = ds::Prefs::getInt(keys::CheckLanguage) == 1;
    if (!settingsDone) {
        show(fstSettingPanel, true);
        show(inhouse, false);
        // Must come before the volume is read below, so that a first run starts with the sound on
        // and the matching button shown.
        ds::Prefs::setInt(keys::Volume_, 1);
    }
    const bool soundOn = ds::Prefs::getInt(keys::Volume_) == 1;
    ds::AudioListener::setVolume(soundOn ? 1.f : 0.f);
    show(soundOffBtn, soundOn);
    show(soundOnBtn, !soundOn);
    // Until the settings are done the pulses stay on their buttons to draw the eye.
    if (settingsDone) removeAttention();
    ds::Analytics::logScreenView("Main Menu");
}

// Stores and applies the volume only; which sound button is visible is not changed here.
void MainMenu::ListnerVolume(bool on) {
    ds::Prefs::setInt(keys::Volume_, on ? 1 : 0);
    ds::AudioListener::setVolume(on ? 1.f : 0.f);
}

void MainMenu::SelectLanguage(const std::string& name) {
    // Kept before the panel checks, so the name reaches the later log entry even when there is no
    // list to update.
    languageName = name;
    ds::Object* panel = languagePanel.get();
    if (!panel || panel->transform().childCount() == 0) return;
    const ds::Transform& list = panel->transform().child(0);
    // The loop below adds 2 to i instead of subtracting it from this unsigned count, which would
    // wrap for a list of 0 or 1. With 6 children, entries 0 to 3 are cleared.
    const std::size_t n = list.childCount();
    // The list's last two children are not language entries.
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const ds::Transform& entry = list.child(i);
        // Clears the tick of every entry, the chosen one included; none is set here.
        if (entry.childCount() > 2) entry.child(2).object().setActive(false);
    }
}

void MainMenu::SetLanguage_Pref() {
    ds::Prefs::setInt(keys::LanguageSet, 1);
    show(applyPanel, true);
    invoke(&MainMenu::LanguagePanelFalse, kApplyShown);
}

// Runs when the confirmation time is over. The in-house panel, hidden by start() on a first run,
// comes back here.
void MainMenu::LanguagePanelFalse() {
    removeAttention();
    show(applyPanel, false);
    show(languagePanel, false);
    show(inhouse, true);
    ds::Analytics::logScreenView("Language selected : " + languageName);
}

void MainMenu::CheckLanguage() { ds::Prefs::setInt(keys::CheckLanguage, 1); }

void MainMenu::ActiveInhouse(bool on) { show(inhouse, on); }

void MainMenu::PlayAudio() {
    if (ds::AudioSource* a = myAudio.get()) a->play();
}

void MainMenu::Play() {
    PlayAudio();
    show(loading, true);
    world().loadScene(scenes::TrafficLevelSelection);
}

void MainMenu::MoreGames() {
    PlayAudio();
    AddsCalling::More_Games();
}

void MainMenu::PrivacyPolicy() {
    PlayAudio();
    AddsCalling::Open_PrivacyPolicy();
}

void MainMenu::RateUs() {
    PlayAudio();
    AddsCalling::Show_Rating();
}

ds::Routine MainMenu::Loading(std::string scene) {
    return loadscreen::percentage(loadscreen::kMainMenu, LoadingText, std::move(scene));
}

void MainMenu::removeAttention() {
    ds::PulseTween::removeFrom(settingsBtn.get());
    ds::PulseTween::removeFrom(languageSelectbtn.get());
}

void MainMenu::describe(ds::ClassInfo<MainMenu>& c) {
    using T = MainMenu;
    c.inherits<ds::Behaviour>()
        .field("loading", &T::loading)
        .field("languagePanel", &T::languagePanel)
        .field("applyPanel", &T::applyPanel)
        .field("fstSettingPanel", &T::fstSettingPanel)
        .field("inhouse", &T::inhouse)
        .field("soundOffBtn", &T::soundOffBtn)
        .field("soundOnBtn", &T::soundOnBtn)
        .field("settingsBtn", &T::settingsBtn)
        .field("languageSelectbtn", &T::languageSelectbtn)
        .field("LoadingText", &T::LoadingText)
        .method("ListnerVolume", &T::ListnerVolume)
        .method("SelectLanguage", &T::SelectLanguage)
        .method("SetLanguage_Pref", &T::SetLanguage_Pref)
        .method("LanguagePanelFalse", &T::LanguagePanelFalse)
        .method("CheckLanguage", &T::CheckLanguage)
        .method("ActiveInhouse", &T::ActiveInhouse)
        .method("PlayAudio", &T::PlayAudio)
        .method("Play", &T::Play)
        .method("MoreGames", &T::MoreGames)
        .method("PrivacyPolicy", &T::PrivacyPolicy)
        .method("RateUs", &T::RateUs);
}
DS_REGISTER(MainMenu)
