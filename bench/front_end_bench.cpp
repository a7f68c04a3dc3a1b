// Scene changes of the front end, headless: the time from asking for a menu scene to the end of
// its first frame (the old scene's last frame, the switch, the new scene's creation and its first
// frame with every start). And, under a virtual display, the splash's first frame in a fresh
// process: exec, the store and the services, the window and GL, the build list, the splash scene,
// and one frame drawn and shown (ds_splash_first_frame does what the game does up to there).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
#include "platform/window/virtual_display.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(__FILE__).parent_path().parent_path() / "assets";
const char* const kScenes[] = {"Splash", "Main Menu", "TrafficMainMenu", "ModeSelection",
                               "TrafficLevelSelection", "LevelSelection", "TrafficSplash"};

void BM_MenuSceneChange(benchmark::State& state) {
    log::setEcho(false);
    const std::string target = kScenes[state.range(0)];
    const fs::path dir = fs::temp_directory_path() / ("ds-front-end-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto store = SettingsStore::open(dir, {}, nullptr);
    if (!store) return state.SkipWithError("no settings store");
    {
        World w;
        w.addSystem(std::make_unique<Input>());
        w.addSystem(std::make_unique<EventSystem>(w));
        w.addSystem(std::make_unique<PhysicsWorld>());
        w.addSystem(std::make_unique<StoreSystem>(*store));
        w.addSystem(std::make_unique<AudioSystem>());
        w.addSystem(std::make_unique<Localization>(Localization::Options{{}, store.get()}));
        w.addSystem(std::make_unique<Analytics>());
        w.addSystem(std::make_unique<AdServices>());
        SceneFiles files(kAssets);
        if (!files.registerBuildList(w).empty()) return state.SkipWithError("the build list has faults");
        // Start elsewhere, so every timed load is a real change of scene.
        const std::string other = target == "Main Menu" ? "ModeSelection" : "Main Menu";
        w.loadSceneNow(other);
        w.runFrame(1.f / 60.f);
        for (auto _ : state) {
            w.loadScene(target);
            w.runFrame(1.f / 60.f);  // the switch, at the end of this frame
            w.runFrame(1.f / 60.f);  // the new scene's first frame
            state.PauseTiming();
            if (w.activeScene().name() != target || !files.lastLoadErrors().empty()) {
                state.SkipWithError(("not loaded: " + target).c_str());
                break;
            }
            w.loadScene(other);
            w.runFrame(1.f / 60.f);
            state.ResumeTiming();
        }
        state.SetLabel(target);
    }
    store.reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_MenuSceneChange)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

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

void BM_SplashFirstFrameFromProcessStart(benchmark::State& state) {
    std::string why;
    if (!display(why)) return state.SkipWithError(why.c_str());
    const fs::path child = fs::read_symlink("/proc/self/exe").parent_path() / "ds_splash_first_frame";
    if (!fs::exists(child)) return state.SkipWithError(("missing " + child.string()).c_str());
    const fs::path dir = fs::temp_directory_path() / ("ds-splash-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) return state.SkipWithError("pipe failed");
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::execl(child.c_str(), child.c_str(), kAssets.c_str(), dir.c_str(), static_cast<char*>(nullptr));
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
        if (out.rfind("drawn", 0) != 0) return state.SkipWithError(("the splash was not drawn: " + out).c_str());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.SetLabel(out.substr(0, out.find('\n')));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SplashFirstFrameFromProcessStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
