/*
 * Starts a cutscene in one of two ways. Play passes the stored Cutscene value to the scene's
 * director, while PlayThisTimelineOn runs this object's own cutscene on a given player and hooks
 * up the skip button. That player is remembered, because SkipCutscene acts on it later.
 */
#include "warden/timeline_controller.hpp"

#include "platform/core/log.hpp"

void TimelineController::Play() {
    if (TimelineManager* director = TimelineManager::Instance()) director->PlayFromTimelines(cutscene);
}

void TimelineController::PlayThisTimeline(ds::Object* player) {
    // A null object and one without a player end in the same exception, before anything is played
    // or bound.
    ds::CutscenePlayer* p = player ? player->getComponent<ds::CutscenePlayer>() : nullptr;
    if (!p) throw ds::MissingReference("PlayThisTimeline needs an object with a CutscenePlayer");
    PlayThisTimelineOn(*p);
}

void TimelineController::PlayThisTimelineOn(ds::CutscenePlayer& player) {
    player.play(OverideThisTimeline);
    playableDirector = &player;
    if (SkipButton) {
        SkipButton->onClick.removeRuntimeHandlers();
        ds::Handle<TimelineController> self(this);
        // The handle turns empty when this object dies, so a late tap does nothing.
        SkipButton->onClick.addHandler([self] {
            if (self) self->SkipCutscene();
        });
    } else {
        ds::log::warn("NoSkipButtton");
    }
}

// The last 0.2 s are left to run: a 10 s cutscene jumps to 9.8.
void TimelineController::SkipCutscene() { playableDirector->setTime(playableDirector->duration() - 0.2f); }

void TimelineController::describe(ds::ClassInfo<TimelineController>& c) {
    c.field("Cutscene", &TimelineController::cutscene)
        .field("OverideThisTimeline", &TimelineController::OverideThisTimeline)
        .field("SkipButton", &TimelineController::SkipButton)
        .field("playableDirector", &TimelineController::playableDirector)
        .method("Play", &TimelineController::Play)
        .method("PlayThisTimeline", &TimelineController::PlayThisTimeline)
        .method("SkipCutscene", &TimelineController::SkipCutscene);
}
DS_REGISTER(TimelineController)
