#pragma once
// The Warden main menu: play (through its loading screen), more games, rate, and free cash.
// Its two store links open their addresses directly, not through the ad facade.
#include "platform/audio/audio.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/ui/text.hpp"

class Menu : public ds::Behaviour {
    DS_CLASS(Menu)

    static constexpr int kFreeCash = 300;

    ds::Handle<ds::Object> loading;
    ds::Handle<ds::Text> LoadingText;
    ds::Handle<ds::Text> CashText;  // written only when free cash is taken
    ds::Handle<ds::AudioSource> myAudio;

    void start() override;

    void PlayAudio();
    void Play();
    void MoreGames();
    void RateUs();
    void FreeCash_Fun();

    ds::Routine Loading(std::string scene);
};
