/*
 * Plays cutscenes by list index and switches the scene between play view and cutscene view.
 * Callers reach the live director through one static handle, which awake claims if it is free and
 * onDestroy gives back. Playing a cutscene does not change the view by itself: isTimeLine is a
 * separate call, and Init uses it to set play view.
 */
#include "warden/timeline_manager.hpp"

#include "platform/services/nav_indicators.hpp"

ds::Handle<TimelineManager> TimelineManager::_Instance;

TimelineManager* TimelineManager::Instance() { return _Instance.get(); }

void TimelineManager::awake() {
    // The first live director keeps the registration.
    if (!_Instance) _Instance = this;
}

void TimelineManager::onDestroy() {
    // A second director that never held the registration must not clear the first one's.
    if (_Instance.get() == this) _Instance.reset();
}

void TimelineManager::PlayFromTimelines(int index) {
    if (Custscens.empty()) return;
    // An index outside the list falls back to the last entry: with 10 cutscenes, both 12 and -1
    // play entry 9.
    const std::size_t i = index >= 0 && static_cast<std::size_t>(index) < Custscens.size() ? static_cast<std::size_t>(index)
                                                                                          : Custscens.size() - 1;
    playableDirector->play(Custscens[i]);
    // Clearing first leaves one handler however many cutscenes have been played.
    SkipButton->onClick.removeRuntimeHandlers();
    ds::Handle<TimelineManager> self(this);
    SkipButton->onClick.addHandler([self] {
        if (self) self->SkipCutscene();
    });
}

// The final second still runs, so a 20 s cutscene jumps to 19.
void TimelineManager::SkipCutscene() { playableDirector->setTime(playableDirector->duration() - 1.f); }

void TimelineManager::isTimeLine(bool status) {
    Player->object().setActive(!status);
    CutsceneCamera->setActive(status);
    for (auto& o : CutscenesHideObjects) o->setActive(!status);
    for (auto& o : CutscenesShowObject) o->setActive(status);
    // Markers point into play, so they hide while a cutscene tells its story.
    if (auto* markers = ds::NavIndicatorService::current()) markers->setHidden(status);
}

void TimelineManager::SetAllTimeLineAssets() {
    // Only direct children are switched off; the parent object keeps its own state.
    for (ds::Transform* c : AllCutscenesAssets->transform().children()) c->object().setActive(false);
}

void TimelineManager::describe(ds::ClassInfo<TimelineManager>& c) {
    c.field("CutsceneCamera", &TimelineManager::CutsceneCamera)
        .field("SkipButton", &TimelineManager::SkipButton)
        .field("playableDirector", &TimelineManager::playableDirector)
        .field("Custscens", &TimelineManager::Custscens)
        .field("AllCutscenesAssets", &TimelineManager::AllCutscenesAssets)
        .field("CutscenesShowObject", &TimelineManager::CutscenesShowObject)
        .field("CutscenesHideObjects", &TimelineManager::CutscenesHideObjects)
        .field("Player", &TimelineManager::Player)
        .method("PlayFromTimelines", static_cast<void (TimelineManager::*)(int)>(&TimelineManager::PlayFromTimelines))
        .method("SkipCutscene", &TimelineManager::SkipCutscene)
        .method("isTimeLine", &TimelineManager::isTimeLine)
        .method("Init", &TimelineManager::Init)
        .method("SetAllTimeLineAssets", &TimelineManager::SetAllTimeLineAssets);
}
DS_REGISTER(TimelineManager)
