/*
 * Runs two independent strands from start: Tick, which re-arms itself until the limit, and a
 * routine that changes the time scale and then may load a scene. Neither waits for the other.
 */
#include "demo/demo_clock.hpp"

#include "platform/core/log.hpp"

void DemoClock::start() {
    ds::log::info("demo: {} starts, a tick every game second", object().name());
    invoke(&DemoClock::Tick, 1.f);
    startRoutine(slowDown());
}

void DemoClock::Tick() {
    ++ticks;
    ds::log::info("demo: tick {}", ticks);
    if (label) label->setText("tick " + std::to_string(ticks));
    ToggleLamp();
    // The limit is tested after counting, so maxTicks 3 gives ticks 1, 2 and 3, and even 0 gives
    // one tick.
    if (ticks < maxTicks) invoke(&DemoClock::Tick, 1.f);
}

void DemoClock::ToggleLamp() {
    if (!lamp) return;
    // Each tick flips the lamp, so after three ticks it is the opposite of how it began.
    lamp->setActive(!lamp->activeSelf());
    ds::log::info("demo: lamp {}", lamp->activeSelf() ? "on" : "off");
}

ds::Routine DemoClock::slowDown() {
    co_await ds::seconds(1.5f);
    ds::log::info("demo: time scale drops to 0.5");
    world().setTimeScale(0.5f);
    co_await ds::seconds(1.f);
    world().setTimeScale(1.f);
    ds::log::info("demo: back to full speed");
    // An empty nextScene keeps the demo in this scene.
    if (!nextScene.empty()) world().loadScene(nextScene);
}

void DemoClock::describe(ds::ClassInfo<DemoClock>& c) {
    c.field("maxTicks", &DemoClock::maxTicks)
        .field("nextScene", &DemoClock::nextScene)
        .field("lamp", &DemoClock::lamp)
        .field("label", &DemoClock::label)
        .method("Tick", &DemoClock::Tick)
        .method("ToggleLamp", &DemoClock::ToggleLamp);
}
DS_REGISTER(DemoClock)
