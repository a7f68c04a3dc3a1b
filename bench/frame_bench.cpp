// Cost of one frame of a synthetic scene: objects in groups, behaviours with a frame step,
// delayed calls always pending and routines waiting. Arg = size factor (1 or 4).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <map>

#include "reference_frame.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

class Spinner : public Behaviour {
    DS_CLASS(Spinner)
    float angle = 0;
    void update() override {
        angle += 90.f * Time::deltaTime();
        // One subtraction is enough at the benchmark's step: 1/60 s adds 1.5 degrees, so 359
        // becomes 360.5 and wraps to 0.5.
        if (angle > 360.f) angle -= 360.f;
    }
};
void Spinner::describe(ClassInfo<Spinner>&) {}
DS_REGISTER(Spinner)

class Ticker : public Behaviour {
    DS_CLASS(Ticker)
    int ticks = 0;
    void Tick() {
        ++ticks;
        invoke(&Ticker::Tick, 0.5f);  // always one call pending per ticker
    }
    Routine Wait() {
        // The routine never finishes, so the number of waiting routines stays steady while frames
        // are timed.
        for (;;) {
            co_await seconds(0.25f);
            ++ticks;
        }
    }
};
void Ticker::describe(ClassInfo<Ticker>& c) { c.method("Tick", &Ticker::Tick); }
DS_REGISTER(Ticker)

// n objects in groups of 50, a fifth of them turning each frame, a tenth with a delayed call
// always pending and half of those with a routine waiting.
void buildScene(World& w, int n) {
    const int objects = n, updaters = n / 5, calls = n / 10, routines = n / 20;
    int made = 0;
    for (int g = 0; made < objects; ++g) {
        auto& group = w.createObject("Group" + std::to_string(g));
        ++made;
        for (int i = 0; i < 49 && made < objects; ++i, ++made) {
            auto& o = w.createObject("Item" + std::to_string(i), &group.transform());
            o.transform().setLocalPosition({float(i % 7), 0, float(i / 7)});
        }
    }
    auto roots = w.activeScene().roots();
    std::vector<Object*> all;
    for (Object* r : roots)
        for (Transform* c : r->transform().children()) all.push_back(&c->object());
    for (int i = 0; i < updaters; ++i) all[std::size_t(i) % all.size()]->addComponent<Spinner>();
    for (int i = 0; i < calls; ++i) {
        auto* t = all[std::size_t(i * 7 + 3) % all.size()]->addComponent<Ticker>();
        t->invoke(&Ticker::Tick, 0.5f * float(i) / float(calls));
        if (i < routines) t->startRoutine(t->Wait());
    }
}

void BM_Frame(benchmark::State& state) {
    log::setEcho(false);
    const int k = static_cast<int>(state.range(0));
    World w;
    buildScene(w, 1000 * k);
    for (int i = 0; i < 120; ++i) w.runFrame(1.f / 60.f);  // warm up: every wait has cycled
    for (auto _ : state) w.runFrame(1.f / 60.f);
    state.counters["objects"] = double(w.objectCount());
    state.counters["pending_calls"] = double(w.pendingCalls());
    state.counters["routines"] = double(w.runningRoutines());
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double referenceFrameMicros(std::size_t objects) {
    static std::map<std::size_t, double> measured;  // once per count and process
    if (auto it = measured.find(objects); it != measured.end()) return it->second;
    log::setEcho(false);
    World w;
    buildScene(w, static_cast<int>(objects));
    for (int i = 0; i < 120; ++i) w.runFrame(1.f / 60.f);
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b) {
        const double t0 = threadMicros();
        for (int i = 0; i < 200; ++i) w.runFrame(1.f / 60.f);
        batches.push_back((threadMicros() - t0) / 200);
    }
    std::nth_element(batches.begin(), batches.begin() + 3, batches.end());
    return measured[objects] = batches[3];
}
