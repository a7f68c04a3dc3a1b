// Started by front_end_bench as a fresh process: what the game does before the splash shows (the
// settings store, the services, the window, the build list, the splash scene), one frame drawn and
// shown, then "drawn" with how long each stage took, and exit.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/window/game_window.hpp"

// Brings the game up stage by stage to one drawn frame, taking a clock reading after each stage.
// The store opens first because the systems added to the world use it, and the window needs the
// world and its input before the first scene can load. Each checked failure ends the run early
// with a non-zero exit code, so the "drawn" line appears only after every stage has passed.
int main(int argc, char** argv) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    auto ms = [&](clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); };
    if (argc < 3) return 2;  // assets folder, data folder
    ds::log::setEcho(false);
    std::string err;
    auto store = ds::SettingsStore::open(argv[2], {true}, &err);
    if (!store) {
        std::printf("error %s\n", err.c_str());
        return 1;
    }
    // Declared after the store, so it is destroyed before it, while its systems may still refer to
    // the store.
    ds::World w;
    auto& input = w.addSystem(std::make_unique<ds::Input>());
    w.addSystem(std::make_unique<ds::EventSystem>(w));
    w.addSystem(std::make_unique<ds::PhysicsWorld>());
    w.addSystem(std::make_unique<ds::StoreSystem>(*store));
    w.addSystem(std::make_unique<ds::AudioSystem>());
    w.addSystem(std::make_unique<ds::Localization>(ds::Localization::Options{{}, store.get()}));
    w.addSystem(std::make_unique<ds::Analytics>());
    w.addSystem(std::make_unique<ds::AdServices>());
    const auto services = clock::now();
    ds::WindowOptions o;
    o.vsync = false;
    auto gw = ds::GameWindow::open(w, input, o, &err);
    if (!gw) {
        std::printf("error %s\n", err.c_str());
        return 1;
    }
    const auto opened = clock::now();
    ds::SceneFiles files(argv[1]);
    // The order matters: registering fills the build list, the empty check guards front(), and
    // load errors are read only after the load.
    if (!files.registerBuildList(w).empty() || files.buildList().empty() || !w.loadSceneNow(files.buildList().front().name) ||
        !files.lastLoadErrors().empty()) {
        std::printf("error the splash scene did not load\n");
        return 1;
    }
    const auto loaded = clock::now();
    gw->frame();
    const auto drawn = clock::now();
    // Readings count from the start of main, so stages are differences: services at 20, window at
    // 120 gives 100 ms for the window.
    std::printf("drawn: %s at %.0f ms: store and services %.0f ms, window %.0f ms, scene %.0f ms, first frame %.0f ms\n",
                w.activeScene().name().c_str(), ms(drawn), ms(services), ms(opened) - ms(services), ms(loaded) - ms(opened),
                ms(drawn) - ms(loaded));
    // A piped stdout is buffered, so this sends the line before teardown begins at return.
    std::fflush(stdout);
    return 0;
}
