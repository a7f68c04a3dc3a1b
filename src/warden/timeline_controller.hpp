#pragma once
// The trigger through which the level controller and the mission steps ask for a cutscene.
#include "warden/timeline_manager.hpp"

class TimelineController : public ds::Behaviour {
    DS_CLASS(TimelineController)

    Cutscene cutscene = Cutscene::WakeUp;  // "Cutscene" in scene files: the value Play asks for
    ds::CutsceneRef OverideThisTimeline;
    ds::Handle<ds::Button> SkipButton;
    ds::Handle<ds::CutscenePlayer> playableDirector;

    void Play();
    void PlayThisTimeline(ds::Object* player);
    void PlayThisTimelineOn(ds::CutscenePlayer& player);
    void SkipCutscene();
};
