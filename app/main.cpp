// dayshift: the game. Picks the headless or the window backend, opens the saved settings, checks
// and starts the first scene, and runs the frame loop (or an automation script).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "headless_host.hpp"
#include "options.hpp"
#include "platform/game_systems.hpp"
#include "platform/automation/script_driver.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/anim/cutscene.hpp"
#include "platform/audio/audio.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/display_settings.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/gameplay_pause.hpp"
#include "platform/web/browser.hpp"
#include "platform/window/game_window.hpp"
#include "platform/window/window.hpp"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

constexpr float kFrame = 1.f / 60.f;

// A display server is named, or a video driver was asked for by name (SDL_VIDEODRIVER=offscreen
// draws without any server, for screenshots and sound tests).
bool hasDisplay() {
    if (ds::browser::inPage()) return true;  // the page's canvas
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    return (x && *x) || (wl && *wl) || (drv && *drv);
}

fs::path assetsDir(const Options& o) {
    if (!o.assetsDir.empty()) return o.assetsDir;
    if (const char* env = std::getenv("DAYSHIFT_ASSETS"); env && *env) return env;
    return DS_ASSETS_DIR;
}

// Every scene whose ground is marked for navigation must give a mesh. A mesh kept from an earlier
// start that would not be used (made from other geometry, damaged) is only reported: the scene's
// next start builds it again.
void checkNavMeshes(ds::SceneFiles& files, const fs::path& bakeFolder, std::vector<ds::SceneError>& errors) {
    for (const auto& entry : files.buildList()) {
        ds::World w;
        w.makeInert();
        ds::NavMeshSystem nav;
        nav.setBakeFolder(bakeFolder);
        if (!files.build(w, entry.file).empty()) continue;  // reported by the file check
        const ds::NavGeometry g = nav.gather(w);
        if (g.triangleCount() == 0) continue;
        if (!nav.build(g)) {
            errors.push_back({entry.file.generic_string(), "", "NavStatic", "no navigation mesh can be made from the marked geometry"});
            continue;
        }
        const fs::path baked = nav.bakeFile(entry.name);
        std::error_code ec;
        if (!fs::exists(baked, ec)) continue;
        if (std::string why = nav.checkBake(baked, g); !why.empty())
            ds::log::info("scene check: the kept navigation mesh {} is {}; the next start of \"{}\" builds it again", baked.string(), why,
                          entry.name);
    }
}

int checkScenes(ds::SceneFiles& files, ds::World& w, const fs::path& dataDir) {
    auto errors = files.registerBuildList(w);
    if (errors.empty()) {
        auto more = files.checkAll();
        errors.insert(errors.end(), more.begin(), more.end());
    }
    if (errors.empty()) checkNavMeshes(files, ds::navMeshBakeFolder(dataDir), errors);
    for (const auto& e : errors) ds::log::error("{}", e.text());
    if (!errors.empty()) {
        ds::log::error("scene check: {} fault(s)", errors.size());
        return 2;
    }
    ds::log::info("scene check: {} scene(s), no faults", files.buildList().size());
    return 0;
}

// A folder of its own under the temporary directory, removed with everything in it at exit.
struct ScratchDir {
    fs::path path;
    bool create() {
        std::string templ = (fs::temp_directory_path() / "dayshift-demo-XXXXXX").string();
        if (!::mkdtemp(templ.data())) return false;
        path = templ;
        return true;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (auto code = parseOptions(argc, argv, opt)) return *code;
    ds::log::setConsoleLevel(opt.verbosity < 0 ? ds::log::Level::Warn : opt.verbosity > 0 ? ds::log::Level::Debug : ds::log::Level::Info);
    if (!opt.assetsDir.empty() && !fs::is_directory(opt.assetsDir)) {
        ds::log::error("--assets: the folder {} does not exist", opt.assetsDir);
        return 2;
    }

    ds::SceneFiles files(assetsDir(opt));
    ds::setCutsceneRoot(files.assetsDir());
    if (opt.checkScenes) {
        ds::World scratch;
        return checkScenes(files, scratch, opt.dataDir.empty() ? ds::defaultDataDir() : fs::path(opt.dataDir));
    }

    // Where no window opens and nothing else was asked for, the demo tour plays. The demo and
    // scripts play levels through, so unless a data folder was named they run on a scratch one:
    // a player's progress is never touched by them.
    const bool windowed = !opt.headless && hasDisplay();
    const bool demo = !windowed && opt.script.empty() && !opt.frames;

    // Everything that can be refused is refused before the data folder or the store is touched:
    // a start that stops at once leaves nothing behind. Bad options and files exit 2.
    std::string windowOnly;
    for (auto [given, name] : {std::pair{!opt.screenshot.empty(), "--screenshot"}, std::pair{opt.noVsync, "--no-vsync"},
                               std::pair{opt.fpsCap >= 0, "--fps-cap"}})
        if (given) windowOnly += (windowOnly.empty() ? "" : ", ") + std::string(name);
    if (!windowOnly.empty() && !windowed) {
        if (opt.headless) ds::log::error("{}: needs the window build; it cannot be used with --headless", windowOnly);
        else ds::log::error("{}: needs the window build; there is no display to draw on (DISPLAY and WAYLAND_DISPLAY are unset)",
                            windowOnly);
        return 2;
    }
    if (std::error_code ec; !opt.dataDir.empty() && fs::exists(opt.dataDir, ec) && !fs::is_directory(opt.dataDir, ec)) {
        ds::log::error("--data-dir: {} is a file, not a folder", opt.dataDir);
        return 2;
    }
    if (!opt.adFill.empty()) {
        if (std::string e = ds::AdServices::checkFillOption(opt.adFill); !e.empty()) {
            ds::log::error("--ads: {}", e);
            return 2;
        }
    }
    std::string start;
    {
        ds::World scratchWorld;  // the build list and the first scene, checked without running game code
        auto listErrors = files.registerBuildList(scratchWorld);
        for (const auto& e : listErrors) ds::log::error("{}", e.text());
        if (!listErrors.empty() || files.buildList().empty()) {
            if (files.buildList().empty()) ds::log::error("{}: the build list has no scenes", files.assetsDir().string());
            return 2;
        }
        start = opt.scene.empty() ? files.buildList().front().name : opt.scene;
        if (!scratchWorld.hasScene(start)) {
            std::string names;
            for (const auto& e : files.buildList()) names += (names.empty() ? "\"" : ", \"") + e.name + "\"";
            ds::log::error("--scene: \"{}\" is not in the build list; the scenes are {}", start, names);
            return 2;
        }
        // Refuse to start a scene whose file has faults: never half-bound.
        for (const auto& e : files.buildList()) {
            if (e.name != start) continue;
            auto errors = files.check(e.file);
            for (const auto& err : errors) ds::log::error("{}", err.text());
            if (!errors.empty()) {
                ds::log::error("scene \"{}\" was not started: its file has faults", start);
                return 2;
            }
        }
    }
    // A display was named: the player expects to see the game (--headless runs without one).
    if (windowed) {
        if (std::string why = ds::probeDisplay(); !why.empty()) {
            ds::log::error("{}", why);
            return 1;
        }
    }

    ScratchDir scratch;
    fs::path dataDir = opt.dataDir.empty() ? ds::defaultDataDir() : fs::path(opt.dataDir);
    if ((demo || !opt.script.empty()) && opt.dataDir.empty()) {
        if (!scratch.create()) {
            ds::log::error("{} needs a scratch data folder in {} and could not make one", demo ? "the demo" : "--script",
                           fs::temp_directory_path().string());
            return 1;
        }
        dataDir = scratch.path;
        ds::log::debug("saved settings on the scratch folder {}", dataDir.string());
    }
    std::string storeError;
    auto store = ds::SettingsStore::open(dataDir, {opt.fresh}, &storeError);
    if (!store) {
        ds::log::error("{}", storeError);
        return 1;
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    int status = 0;
    {
        ds::World world;
        // The window build plays through the sound device (silent, with one line, where none opens).
        auto systems = ds::addGameSystems(world, *store, dataDir,
                                          windowed ? ds::AudioSystem::Backend::Device : ds::AudioSystem::Backend::Silent);
        auto& input = systems.input;
        auto& ads = systems.ads;
        if (!opt.adFill.empty()) ads.applyFillOption(opt.adFill);  // checked above
        if (opt.offline) ds::Reachability::setOverride(false);

        // Checked above on a scratch world; this one gets the scenes for real.
        files.registerBuildList(world);
        world.loadSceneNow(start);
        if (!files.lastLoadErrors().empty()) return 2;

        // The window build where a display exists, unless asked to run headless.
        std::unique_ptr<ds::GameWindow> window;
        // Declared after the window, so it goes first: no applier outlives the window it changes.
        struct DropApplier {
            ~DropApplier() { ds::DisplaySettings::setApplier({}); }
        } dropApplier;
        if (windowed) {
            std::string err;
            // The player's display settings, unless the command line overrides them for this run.
            const ds::DisplayPrefs dp = ds::DisplaySettings::load();
            ds::WindowOptions wo;
            wo.width = dp.width;
            wo.height = dp.height;
            wo.position = dp.position;
            wo.fullscreen = dp.fullscreen;
            wo.highDpi = dp.highDpi;
            wo.vsync = dp.vsync && !opt.noVsync;
            wo.maxFps = opt.noVsync ? 0 : opt.fpsCap >= 0 ? opt.fpsCap : dp.frameCap;
            window = ds::GameWindow::open(world, input, wo, &err);
            if (!window) {
                // A display was named: the player expects to see the game. --headless runs without.
                ds::log::error("{}", err);
                return 1;
            }
        } else if (demo) {
            ds::log::info("no display: running the headless demo");
        }

        std::string script = opt.script;
        if (demo) {
            script = (files.assetsDir() / "demo" / "tour.play").string();
            ds::log::info("Day Shift headless demo: {}", script);
        }

        // Leaving the game: what is saved reaches the disk, and a level in play pauses through its
        // own pause handler, so the clock does not run while the player is away.
        // The window as the player left it: its size, place and fullscreen state.
        auto rememberWindow = [&] {
            if (!window) return;
            ds::DisplayPrefs p = ds::DisplaySettings::load();
            p.fullscreen = window->window().fullscreen();
            if (!p.fullscreen) {
                const ds::Vec2 size = window->window().windowSize();
                p.width = static_cast<int>(size.x);
                p.height = static_cast<int>(size.y);
                p.position = window->window().screenPosition();
            }
            ds::DisplaySettings::remember(p);
        };
        auto focusLost = [&] {
            rememberWindow();
            store->flush();
            ds::GameplayPause::request(ds::GameplayPause::Cause::FocusLost);
        };
        if (window) {
            ds::DisplaySettings::setApplier([&, cli = opt.noVsync || opt.fpsCap >= 0](const ds::DisplayPrefs& p) {
                ds::Window& w = window->window();
                if (w.fullscreen() != p.fullscreen) w.setFullscreen(p.fullscreen);
                if (cli) return;  // this run's command line decides the pacing
                w.setVsync(p.vsync);
                w.setMaxFps(p.frameCap);
            });
        }
        if (window) {
            window->setCallbacks({.focusLost = focusLost,
                                  .focusGained = {},
                                  .closing = [&] {
                                      rememberWindow();
                                      store->flush();
                                  },
                                  .capturePointer = {}});
            // A browser page hidden or closing: saved and paused at once, between frames, since a
            // hidden page gets no more frames to see its window's events in.
            ds::browser::setPageHandlers(focusLost, {});
            WindowHost host(*store, input, *window);
            host.onFocusLost = focusLost;
            if (!script.empty()) status = ds::runScriptFile(world, host, script);
            if (status == 0) {
                if (opt.frames) {
                    // Unpaced runs measure: the frame-time median and 99th percentile at the end.
                    const bool measure = opt.noVsync || opt.fpsCap == 0;
                    std::vector<double> times;
                    auto last = std::chrono::steady_clock::now();
                    for (long i = 0; i < *opt.frames && !gStop && window->frame(); ++i) {
                        const auto now = std::chrono::steady_clock::now();
                        if (measure) times.push_back(std::chrono::duration<double, std::milli>(now - last).count());
                        last = now;
                    }
                    if (measure && times.size() > 1) {
                        times.erase(times.begin());  // the first frame builds the GPU's caches
                        std::sort(times.begin(), times.end());
                        const double median = times[times.size() / 2];
                        const double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
                        ds::log::info("frame time over {} frames: median {:.2f} ms ({:.1f} fps), 99th percentile {:.2f} ms",
                                      times.size(), median, 1000.0 / median, p99);
                    }
                } else if (script.empty()) {
                    // In a browser page the loop is the browser's: this does not return there.
                    ds::browser::runFrameLoop([&] { return !gStop && window->frame(); });
                }
            }
            rememberWindow();  // also after Ctrl+C or the end of --frames, not only the close button
            if (!opt.screenshot.empty()) {
                if (std::string e = window->screenshot(opt.screenshot); !e.empty()) {
                    ds::log::error("--screenshot: {}", e);
                    if (status == 0) status = 1;
                } else {
                    ds::log::info("screenshot written to {}", opt.screenshot);
                }
            }
        } else {
            HeadlessHost host(*store, input);
            host.onFocusLost = focusLost;
            if (!script.empty()) status = ds::runScriptFile(world, host, script);
            if (status == 0 && opt.frames) {
                for (long i = 0; i < *opt.frames && !gStop; ++i) {
                    world.runFrame(kFrame);
                    if (!files.lastLoadErrors().empty()) {
                        status = 2;
                        break;
                    }
                }
            }
        }
    }
    store->flush();
    return status;
}
