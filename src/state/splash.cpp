/*
 * Queues wait on the behaviour's timer, then wait swaps the scene by the exact name that
 * scene_names.hpp spells.
 */
#include "state/splash.hpp"

#include "platform/core/world.hpp"
#include "platform/services/screen_sleep.hpp"
#include "state/scene_names.hpp"

void splash::start() {
    invoke(&splash::wait, kDelay);
    ds::setSleepTimeout(ds::kNeverSleep);
}

void splash::wait() { world().loadScene(scenes::MainMenu); }

void splash::describe(ds::ClassInfo<splash>& c) { c.inherits<ds::Behaviour>().method("wait", &splash::wait); }
DS_REGISTER(splash)
