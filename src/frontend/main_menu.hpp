#pragma once
// The main menu, the hub every back and menu button returns to: the first-run settings (sound
// and language), the sound switch, the language list, the in-house advert panel, and play, more
// games, privacy and rate.
#include <string>

#include "platform/audio/audio.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/ui/text.hpp"

class MainMenu : public ds::Behaviour {
    DS_CLASS(MainMenu)

    static constexpr float kApplyShown = 1.5f;  // how long the "applied" confirmation shows

    // Scene references
    ds::Handle<ds::Object> loading;
    ds::Handle<ds::Object> languagePanel;  // child 0 the list; each entry's tick at its child 2
    ds::Handle<ds::Object> applyPanel;
    ds::Handle<ds::Object> fstSettingPanel;
    ds::Handle<ds::Object> inhouse;
    ds::Handle<ds::Object> soundOffBtn;  // shown while the sound is on
    ds::Handle<ds::Object> soundOnBtn;   // shown while the sound is off
    ds::Handle<ds::Object> settingsBtn;
    ds::Handle<ds::Object> languageSelectbtn;
    ds::Handle<ds::Text> LoadingText;  // for Loading; may stay empty

    // Working state
    ds::Handle<ds::AudioSource> myAudio;
    std::string languageName;

    void start() override;

    void ListnerVolume(bool on);
    void SelectLanguage(const std::string& name);
    void SetLanguage_Pref();
    void LanguagePanelFalse();
    void CheckLanguage();
    void ActiveInhouse(bool show);
    void PlayAudio();
    void Play();
    void MoreGames();
    void PrivacyPolicy();
    void RateUs();

    // The percentage loading screen of this menu (1.5 s wait, "f0" and "%"); no button uses it.
    ds::Routine Loading(std::string scene);

private:
    void removeAttention();
};
