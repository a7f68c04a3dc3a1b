// Started by render_bench as a fresh process: opens the window, loads the fixture town, draws and
// shows one frame, then prints "drawn" with how long each stage took, and exits.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/window/game_window.hpp"

int main(int argc, char** argv) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    auto ms = [&](clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); };
    if (argc < 2) return 2;
    ds::log::setEcho(false);
    ds::World w;
    auto& input = w.addSystem(std::make_unique<ds::Input>());
    w.addSystem(std::make_unique<ds::EventSystem>(w));
    ds::WindowOptions o;
    o.vsync = false;
    std::string err;
    auto gw = ds::GameWindow::open(w, input, o, &err);
    if (!gw) {
        std::printf("error %s\n", err.c_str());
        return 1;
    }
    const auto opened = clock::now();
    ds::SceneFiles files(argv[1]);
    auto errors = files.build(w, "scenes/town.json");
    if (!errors.empty()) {
        std::printf("error %s\n", errors.front().text().c_str());
        return 1;
    }
    const auto loaded = clock::now();
    gw->frame();
    const auto drawn = clock::now();
    std::printf("drawn: window %.0f ms, scene %.0f ms, first frame %.0f ms (from main)\n", ms(opened), ms(loaded) - ms(opened),
                ms(drawn) - ms(loaded));
    std::fflush(stdout);
    return 0;
}
