#pragma once
// The Warden level selection: ten level buttons open up to "TUnlockedLevel"; the badge on the
// first locked one opens it at once (then an advert is asked for); a level button stores the
// level and loads the Warden gameplay through the loading screen.
#include "platform/core/behaviour.hpp"
#include "platform/ui/text.hpp"

class TrafficLevelSelection : public ds::Behaviour {
    DS_CLASS(TrafficLevelSelection)

    static constexpr int kBadgeChild = 2;

    ds::Handle<ds::Object> loading;
    ds::Handle<ds::Text> LoadingText;
    ds::Handle<ds::Object> levels;
    int unlockLevelNum = 0;

    void start() override;

    void PlayLevel(int lvl);
    void UnlockLevelsOnVideo(int a);
    void BackButton();
    void RateUs();

    ds::Routine LoadAsyncronously(std::string scene);
};
