// The Warden gameplay scene as the game runs it headless: the same engine systems as the app, the
// scene file from assets/. BM_WardenFrame: one frame of play at each of the ten levels, after the
// opening cutscene, with the countdown held so the level never times out. BM_WardenLoad: building
// the scene from its files (parse, objects, fields, hooks), and the first frame that sets the level up.
//
// The game's classes register themselves from the game library; without it linked the scene has
// unknown classes and both benchmarks say so instead of measuring an empty world.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/anim/cutscene.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/asset_paths.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/game_systems.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"
#include "reference_frame.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScene = "TrafficGamePlayMain";
constexpr float kFrame = 1.f / 60.f;

// One store for the whole run: a data folder takes one store at a time.
struct Data {
    fs::path dir;
    std::unique_ptr<SettingsStore> store;
    fs::path assets;
    std::string problem;

    Data() {
        log::setEcho(false);
        dir = fs::temp_directory_path() / ("ds-warden-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        std::string err;
        store = SettingsStore::open(dir, {true}, &err);
        if (!store) problem = err;
        if (auto f = findAsset("scenes/traffic_gameplay.json")) assets = f->parent_path().parent_path();
        else problem = "assets/scenes/traffic_gameplay.json not found";
        if (!Registry::get().find("TrafficGameManager")) problem = "the game's classes are not linked into ds_bench";
        setCutsceneRoot(assets);
    }
    ~Data() {
        store.reset();
        fs::remove_all(dir);
    }
};

Data& data() {
    static Data d;
    return d;
}

// A world with the systems the app adds, in the app's order.
std::unique_ptr<World> makeWorld(SettingsStore& store, const fs::path& dataDir) {
    auto w = std::make_unique<World>();
    addGameSystems(*w, store, dataDir);
    return w;
}

Component* componentOf(World& w, const char* object, const char* cls) {
    Object* o = w.find(object);
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (std::string(c->className()) == cls) return c.get();
    return nullptr;
}

// Runs a declared method or fills a declared field by name, as scene bindings do.
bool callMethod(World& w, const char* object, const char* cls, const char* method) {
    Component* c = componentOf(w, object, cls);
    if (!c) return false;
    c->classDesc().method(method).call(*c, {});
    return true;
}
bool setField(World& w, const char* object, const char* cls, const char* field, Value v) {
    Component* c = componentOf(w, object, cls);
    return c && c->classDesc().field(field).set(*c, v).empty();
}

struct Game {
    std::unique_ptr<World> world;
    std::unique_ptr<SceneFiles> files;
    std::string error;

    explicit Game(int level) {
        Data& d = data();
        if (!d.problem.empty()) {
            error = d.problem;
            return;
        }
        d.store->setInt("TCurentLevel", level);
        world = makeWorld(*d.store, d.dir);
        files = std::make_unique<SceneFiles>(d.assets);
        auto errors = files->registerBuildList(*world);
        if (errors.empty() && !world->loadSceneNow(kScene)) error = "no scene " + std::string(kScene);
        if (errors.empty()) errors = files->lastLoadErrors();
        if (!errors.empty()) error = errors.front().text();
    }
    ~Game() {
        world.reset();  // first: its build list calls back into the scene files
        files.reset();
    }

    // Past the opening cutscene, with the countdown held.
    bool intoPlay() {
        world->runFrame(kFrame);  // the level is set up
        callMethod(*world, "Director", "TimelineManager", "SkipCutscene");
        for (int i = 0; i < 90; ++i) world->runFrame(kFrame);
        return setField(*world, "GameManager", "TrafficGameManager", "TimeCounter", Value(false));
    }
};

// Into play, or the benchmark says why not.
bool inPlay(benchmark::State& state, Game& g) {
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return false;
    }
    if (!g.intoPlay()) {
        state.SkipWithError("the scene has no level controller on GameManager");
        return false;
    }
    return true;
}

// The benchmark's own loop of frames; the processor microseconds of one, as x_ref's reference.
double timedFrames(benchmark::State& state, World& w) {
    const double t0 = threadMicros();
    for (auto _ : state) w.runFrame(kFrame);
    return (threadMicros() - t0) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_WardenFrame(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    if (!inPlay(state, g)) return;
    const double us = timedFrames(state, *g.world);
    state.counters["objects"] = double(g.world->objectCount());
    state.counters["x_ref"] = us / referenceFrameMicros(g.world->objectCount());
    state.SetLabel("level " + std::to_string(state.range(0)));
}
BENCHMARK(BM_WardenFrame)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// Median microseconds of one frame over a few batches.
double frameMicros(World& w) {
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b) {
        const double t0 = threadMicros();
        for (int i = 0; i < 200; ++i) w.runFrame(kFrame);
        batches.push_back((threadMicros() - t0) / 200);
    }
    std::nth_element(batches.begin(), batches.begin() + 3, batches.end());
    return batches[3];
}

// The frame's cost follows what is active, not the size of the tree: level 3 in play with
// Arg x the scene's own object count added again as inactive copies of its prefabs (cars, people,
// trees, buildings, lamps...: behaviours, colliders, renderers and all). x_base is the frame over
// the same game's frame before they were added, in the same run; flat means about 1 at every Arg.
void BM_WardenFrameSpare(benchmark::State& state) {
    Game g(3);
    if (!inPlay(state, g)) return;
    const double base = frameMicros(*g.world);
    const std::size_t sceneObjects = g.world->objectCount();
    const std::size_t want = sceneObjects * static_cast<std::size_t>(state.range(0));
    if (want > 0) {
        Object& spare = g.world->createObject("Spare");
        spare.setActive(false);
        const char* prefabs[] = {"prefabs/traffic_car.json", "prefabs/person.json",      "prefabs/tree.json",
                                 "prefabs/building.json",    "prefabs/street_lamp.json", "prefabs/house.json",
                                 "prefabs/traffic_light.json", "prefabs/police_car.json", "prefabs/booth.json"};
        std::vector<SceneError> errors;
        for (std::size_t i = 0; g.world->objectCount() < sceneObjects + want; ++i) {
            const std::size_t before = g.world->objectCount();
            g.files->instantiate(*g.world, prefabs[i % std::size(prefabs)], &spare.transform(), errors);
            if (!errors.empty()) {
                state.SkipWithError(errors.front().text().c_str());
                return;
            }
            if (g.world->objectCount() == before) {
                state.SkipWithError("a prefab made no objects");
                return;
            }
        }
        for (int i = 0; i < 10; ++i) g.world->runFrame(kFrame);
    }
    const double us = timedFrames(state, *g.world);
    state.counters["objects"] = double(g.world->objectCount());
    state.counters["x_base"] = us / base;
    state.counters["x_ref"] = us / referenceFrameMicros(sceneObjects);
    state.SetLabel(std::to_string(state.range(0)) + "x inactive");
}
BENCHMARK(BM_WardenFrameSpare)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_WardenLoad(benchmark::State& state) {
    Data& d = data();
    if (!d.problem.empty()) {
        state.SkipWithError(d.problem.c_str());
        return;
    }
    d.store->setInt("TCurentLevel", 0);
    double firstFrame = 0;
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = makeWorld(*d.store, d.dir);
        auto files = std::make_unique<SceneFiles>(d.assets);  // fresh: nothing parsed yet
        files->registerBuildList(*w);
        state.ResumeTiming();
        w->loadSceneNow(kScene);
        state.PauseTiming();
        if (!files->lastLoadErrors().empty()) {
            state.SkipWithError(files->lastLoadErrors().front().text().c_str());
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        w->runFrame(kFrame);
        firstFrame += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        objects = w->objectCount();
        w.reset();
        files.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    state.counters["first_frame_ms"] = benchmark::Counter(firstFrame, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WardenLoad)->Unit(benchmark::kMillisecond);

}  // namespace
