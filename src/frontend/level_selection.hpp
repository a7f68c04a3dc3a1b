#pragma once
// The Family level selection: ten level buttons open up to "UnlockedLevel"; the badge on the
// first locked one opens it at once (then an advert is asked for); a level button stores and saves
// the level, asks for an advert and loads the Family gameplay 3 s later behind the loading panel.
#include "platform/core/behaviour.hpp"
#include "platform/ui/text.hpp"

class LevelSelection : public ds::Behaviour {
    DS_CLASS(LevelSelection)

    static constexpr int kBadgeChild = 0;
    static constexpr float kLoadDelay = 3;

    ds::Handle<ds::Object> loading;
    ds::Handle<ds::Text> LoadingText;
    ds::Handle<ds::Object> levels;
    int unlockLevelNum = 0;

    void start() override;

    void PlayLevel(int lvl);
    void LOAD();
    void UnlockLevelsOnVideo(int a);
    void BackButton();
    void RateUs();

    // The percentage loading screen of this screen ("f0" and "%"); no button uses it.
    ds::Routine Loading(std::string scene);
};
