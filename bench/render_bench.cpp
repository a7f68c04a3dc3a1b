// The window build under a virtual display (Xvfb, Mesa's llvmpipe): frames per second drawing the
// fixture town (about 800 objects, 640 meshes, a canvas HUD) at 1280 x 720, and the time from
// process start to the first frame on screen. Arg = MSAA samples (the window build's default on
// llvmpipe is none).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/window/game_window.hpp"
#include "platform/window/virtual_display.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / "render";

// One X server for the whole run; null when none can be started.
VirtualDisplay* display(std::string& why) {
    static std::string error;
    static std::unique_ptr<VirtualDisplay> d = [] {
        auto v = VirtualDisplay::start(1280, 720, &error);
        if (v) v->use();
        return v;
    }();
    why = error;
    return d.get();
}

void BM_RenderTownFrame(benchmark::State& state) {
    std::string why;
    if (!display(why)) return state.SkipWithError(why.c_str());
    log::setLevel(log::Level::Warn);
    World w;
    auto& input = w.addSystem(std::make_unique<Input>());
    w.addSystem(std::make_unique<EventSystem>(w));
    WindowOptions o;
    o.vsync = false;
    o.maxFps = 0;
    RendererOptions ro;
    ro.msaaSamples = static_cast<int>(state.range(0));
    auto gw = GameWindow::open(w, input, o, &why, ro);
    if (!gw) return state.SkipWithError(why.c_str());
    SceneFiles files(kFixtures);
    auto errors = files.build(w, "scenes/town.json");
    if (!errors.empty()) return state.SkipWithError(errors.front().text().c_str());
    for (int i = 0; i < 10; ++i) gw->frame(1.f / 60);  // shaders compiled, buffers grown

    for (auto _ : state) gw->frame(1.f / 60);

    const RenderStats& s = gw->renderer().stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects"] = static_cast<double>(w.objectCount());
    state.counters["meshes"] = s.meshes;
    state.counters["casters"] = s.shadowCasters;
    state.counters["drawCalls"] = s.drawCalls;
    state.SetLabel(gw->window().graphics().description());
    log::setLevel(log::Level::Debug);
}
BENCHMARK(BM_RenderTownFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// A fresh process each time: exec, SDL and the GL context, shaders, the font atlas, the town's
// scene file, and one frame drawn and swapped.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    std::string why;
    if (!display(why)) return state.SkipWithError(why.c_str());
    const fs::path child = fs::read_symlink("/proc/self/exe").parent_path() / "ds_render_first_frame";
    if (!fs::exists(child)) return state.SkipWithError(("missing " + child.string()).c_str());
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) return state.SkipWithError("pipe failed");
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::execl(child.c_str(), child.c_str(), kFixtures.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[256];
        std::string out;
        ssize_t n;
        while (out.find('\n') == std::string::npos && (n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        const auto t1 = std::chrono::steady_clock::now();
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (out.rfind("drawn", 0) != 0) return state.SkipWithError(("the child did not draw: " + out).c_str());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.SetLabel(out.substr(0, out.find('\n')));
    }
}
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
