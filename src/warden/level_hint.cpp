/*
 * Decides each frame whether a level's hint box is on, latching done_ once a doneWhen object is
 * active so that the hint cannot come back.
 */
#include "warden/level_hint.hpp"

#include "warden/traffic_game_manager.hpp"

void LevelHint::update() {
    ds::Object* b = box.get();
    if (!b) return;
    const TrafficGameManager* gm = TrafficGameManager::instance();
    for (const auto& d : doneWhen)
        if (const ds::Object* o = d.get(); o && o->activeInScene()) done_ = true;
    const ds::Object* w = whileActive.get();
    const bool show = !done_ && gm && gm->currentLevel == level && w && w->activeInScene();
    // Touches the box only on a change, so a steady state makes no setActive call.
    if (b->activeSelf() != show) b->setActive(show);
}

void LevelHint::describe(ds::ClassInfo<LevelHint>& c) {
    c.field("level", &LevelHint::level)
        .field("whileActive", &LevelHint::whileActive)
        .field("doneWhen", &LevelHint::doneWhen)
        .field("box", &LevelHint::box);
}
DS_REGISTER(LevelHint)
