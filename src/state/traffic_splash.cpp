/*
 * Queues LoadNext on the behaviour's timer; LoadNext requests the menu first and tidies the
 * overlay afterwards.
 */
#include "state/traffic_splash.hpp"

#include "platform/core/world.hpp"
#include "state/scene_names.hpp"

void TrafficSplash::start() { invoke(&TrafficSplash::LoadNext, kDelay); }

void TrafficSplash::LoadNext() {
    world().loadScene(scenes::TrafficMainMenu);
    ds::Object* overlay = world().find(kOverlay);
    if (!overlay) return;
    ds::Transform& t = overlay->transform();
    // Child 0 stays as it is; with two children, index 2 fails the bound and just child 1 goes
    // dark.
    for (std::size_t i : {std::size_t{1}, std::size_t{2}})
        if (i < t.childCount()) t.child(i).object().setActive(false);
}

void TrafficSplash::describe(ds::ClassInfo<TrafficSplash>& c) {
    c.inherits<ds::Behaviour>().method("LoadNext", &TrafficSplash::LoadNext);
}
DS_REGISTER(TrafficSplash)
