#pragma once
// The scene's cutscene director: plays entry n of its list for the Cutscene value n, hooks the
// skip button to itself and switches the scene between cutscene view and play view.
#include <vector>

#include "platform/anim/animator.hpp"
#include "platform/anim/cutscene_player.hpp"
#include "platform/ui/button.hpp"
#include "warden/cutscene.hpp"

class TimelineManager : public ds::Behaviour {
    DS_CLASS(TimelineManager)

    static TimelineManager* Instance();

    ds::Handle<ds::Object> CutsceneCamera;
    ds::Handle<ds::Button> SkipButton;
    ds::Handle<ds::CutscenePlayer> playableDirector;
    std::vector<ds::CutsceneRef> Custscens;
    ds::Handle<ds::Object> AllCutscenesAssets;
    std::vector<ds::Handle<ds::Object>> CutscenesShowObject;
    std::vector<ds::Handle<ds::Object>> CutscenesHideObjects;
    ds::Handle<ds::Animator> Player;

    void awake() override;
    void onDestroy() override;

    void PlayFromTimelines(Cutscene c) { PlayFromTimelines(static_cast<int>(c)); }
    void PlayFromTimelines(int index);
    void SkipCutscene();
    void isTimeLine(bool status);
    void Init() { isTimeLine(false); }
    void SetAllTimeLineAssets();

private:
    static ds::Handle<TimelineManager> _Instance;
};
