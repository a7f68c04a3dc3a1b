// The dayshift executable. Until the game scenes exist it runs a small demo scene of the engine
// for a few seconds of game time and prints what happens.
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace {

class DemoClock : public ds::Behaviour {
    DS_CLASS(DemoClock)
    int ticks = 0;
    void start() override {
        ds::log::info("demo: {} starts, a tick every second", object().name());
        invoke(&DemoClock::Tick, 1.f);
        startRoutine(Countdown());
    }
    void Tick() {
        ++ticks;
        ds::log::info("demo: tick {} at game time {:.2f} s", ticks, world().time().time);
        if (ticks < 3) invoke(&DemoClock::Tick, 1.f);
    }
    ds::Routine Countdown() {
        co_await ds::seconds(1.5f);
        ds::log::info("demo: time scale drops to 0.5");
        world().setTimeScale(0.5f);
        co_await ds::seconds(1.f);
        ds::log::info("demo: back to full speed after {:.2f} s of real time", world().time().unscaledTime);
        world().setTimeScale(1.f);
        world().loadScene("Second");
    }
};
void DemoClock::describe(ds::ClassInfo<DemoClock>& c) { c.method("Tick", &DemoClock::Tick); }
DS_REGISTER(DemoClock)

}  // namespace

int main() {
    ds::World world;
    world.addScene("First", [](ds::World& w, ds::Scene&) { w.createWith<DemoClock>("clock"); });
    world.addScene("Second", [](ds::World& w, ds::Scene& s) {
        w.createObject("arrival");
        ds::log::info("demo: scene \"{}\" (build index {}) is running", s.name(), s.buildIndex());
    });
    world.loadSceneNow("First");
    for (int i = 0; i < 5 * 60; ++i) world.runFrame(1.f / 60.f);
    ds::log::info("demo: ran {} frames, scene now \"{}\"", world.time().frameCount, world.activeScene().name());
    return 0;
}
