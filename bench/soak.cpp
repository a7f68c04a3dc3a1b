// The soak: hours of play in one process. Plays the level scripts in turn (each on a new world and
// a new store, as a player starting the game again would, while the process stays), for a given
// number of frames, and reports what a long session does to memory and frame times:
//   ds_soak [--frames N] [--scripts A.play,B.play,...] [--quiet]
// Defaults: a million frames (about 4.6 hours of play at 60 fps) over every level script of both
// modes under tests/e2e/. Prints the peak and resident memory at 10 % and at 100 % of the run,
// the object count after every scene load (the same scene must come back with the same count),
// and the frame-time percentiles. Exit 1 when memory grew after the first tenth or a scene came
// back bigger; 2 for bad arguments or a script that failed.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "headless_host.hpp"
#include "platform/game_systems.hpp"
#include "platform/anim/cutscene.hpp"
#include "platform/audio/audio.hpp"
#include "platform/automation/script_driver.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"

namespace fs = std::filesystem;

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Frame times in a fixed histogram (0.1 us steps up to 100 ms, beyond that the last bucket), allocated and touched up front: the
// soak's own bookkeeping must not grow while it measures growth.
class FrameTimes {
public:
    FrameTimes() : buckets_(kBuckets + 1, 0) {}
    void add(double us) {
        ++count_;
        max_ = std::max(max_, us);
        auto b = static_cast<std::size_t>(std::max(0.0, us) * 10);
        ++buckets_[std::min(b, kBuckets)];
    }
    std::uint64_t count() const { return count_; }
    double max() const { return max_; }
    double percentile(double p) const {
        const auto want = static_cast<std::uint64_t>(p * static_cast<double>(count_));
        std::uint64_t seen = 0;
        for (std::size_t b = 0; b <= kBuckets; ++b)
            if ((seen += buckets_[b]) > want) return static_cast<double>(b) / 10;
        return max_;
    }

private:
    static constexpr std::size_t kBuckets = 1'000'000;
    std::vector<std::uint32_t> buckets_;
    std::uint64_t count_ = 0;
    double max_ = 0;
};

// Times every frame the script runs.
class SoakHost : public HeadlessHost {
public:
    SoakHost(ds::SettingsStore& store, ds::Input& input, FrameTimes& times) : HeadlessHost(store, input), times_(times) {}
    void runFrame(ds::World& world) override {
        auto t0 = std::chrono::steady_clock::now();
        HeadlessHost::runFrame(world);
        auto t1 = std::chrono::steady_clock::now();
        times_.add(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }

private:
    FrameTimes& times_;
};

// Notes each scene's object count right after it is built.
class SceneCounter : public ds::System {
public:
    explicit SceneCounter(std::map<std::string, std::vector<std::size_t>>& counts) : counts_(counts) {}
    void sceneStarted(ds::World& w, ds::Scene& s) override { counts_[s.name()].push_back(w.objectCount()); }

private:
    std::map<std::string, std::vector<std::size_t>>& counts_;
};

// One start of the game on a new store: the systems the app adds headless, then the script.
int playOnce(const fs::path& assets, const fs::path& script, const fs::path& dataDir, FrameTimes& frameUs,
             std::map<std::string, std::vector<std::size_t>>& counts) {
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    std::string err;
    auto store = ds::SettingsStore::open(dataDir, {}, &err);
    if (!store) {
        std::fprintf(stderr, "soak: %s\n", err.c_str());
        return 2;
    }
    ds::Reachability::setOverride(std::nullopt);
    int status = 0;
    {
        ds::World world;
        auto& input = ds::addGameSystems(world, *store, dataDir).input;
        world.addSystem(std::make_unique<SceneCounter>(counts));
        ds::SceneFiles files(assets);
        if (!files.registerBuildList(world).empty() || files.buildList().empty()) return 2;
        world.loadSceneNow(files.buildList().front().name);
        SoakHost host(*store, input, frameUs);
        // Each play counts its adverts, views and addresses from its own start, as a fresh
        // process of the game would (the facade's record is the process's).
        host.mark();
        status = ds::runScriptFile(world, host, script);
    }
    store->flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    long long frames = 1'000'000;
    std::vector<fs::path> scripts;
    bool quiet = false;
    const fs::path source = DS_SOURCE_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtoll(argv[++i], &end, 10);
            if (!end || *end || frames <= 0) {
                std::fprintf(stderr, "soak: --frames takes a positive whole number, not %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--scripts" && i + 1 < argc) {
            std::string list = argv[++i];
            for (std::size_t at = 0; at <= list.size();) {
                auto comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                if (comma > at) scripts.emplace_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "usage: ds_soak [--frames N] [--scripts A.play,B.play,...] [--quiet]\n");
            return 2;
        }
    }
    if (scripts.empty()) {
        for (const auto& e : fs::directory_iterator(source / "tests" / "e2e")) {
            const std::string n = e.path().filename().string();
            if ((n.starts_with("warden_level") || n.starts_with("family_level")) && e.path().extension() == ".play")
                scripts.push_back(e.path());
        }
        std::sort(scripts.begin(), scripts.end());
        // The two modes in turn, so that the warm-up tenth has met both gameplay scenes (the
        // bigger one met only later would read as growth).
        std::vector<fs::path> family, warden;
        for (auto& p : scripts) (p.filename().string().starts_with("family") ? family : warden).push_back(p);
        scripts.clear();
        for (std::size_t i = 0; i < std::max(family.size(), warden.size()); ++i) {
            if (i < warden.size()) scripts.push_back(warden[i]);
            if (i < family.size()) scripts.push_back(family[i]);
        }
    }
    if (scripts.empty()) {
        std::fprintf(stderr, "soak: no scripts to play\n");
        return 2;
    }
    ds::log::setEcho(false);
    const fs::path assets = source / "assets";
    ds::setCutsceneRoot(assets);
    char templ[] = "/tmp/ds-soak-XXXXXX";
    if (!mkdtemp(templ)) return 2;
    const fs::path scratch = templ;

    FrameTimes frameUs;
    std::map<std::string, std::vector<std::size_t>> counts;
    long peakAtTenth = -1, residentAtTenth = -1;
    long long plays = 0;
    int status = 0;
    for (std::size_t next = 0; static_cast<long long>(frameUs.count()) < frames; ++next) {
        const fs::path& script = scripts[next % scripts.size()];
        if (int rc = playOnce(assets, script, scratch / "data", frameUs, counts); rc != 0) {
            std::fprintf(stderr, "soak: %s failed (%d)\n", script.string().c_str(), rc);
            for (const auto& l : ds::log::linesSinceMark()) std::fprintf(stderr, "  %s\n", l.c_str());
            status = 2;
            break;
        }
        ds::log::mark();
        ++plays;
        if (peakAtTenth < 0 && static_cast<long long>(frameUs.count()) >= frames / 10) {
            peakAtTenth = peakKiB();
            residentAtTenth = residentKiB();
        }
        if (!quiet && plays % 50 == 0)
            std::printf("soak: %lld plays, %llu frames, resident %ld KiB, heap in use %zu KiB\n", plays,
                        static_cast<unsigned long long>(frameUs.count()), residentKiB(),
                        static_cast<std::size_t>(mallinfo2().uordblks) / 1024);
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    if (status) return status;
    if (peakAtTenth < 0) {
        peakAtTenth = peakKiB();
        residentAtTenth = residentKiB();
    }
    const long peakEnd = peakKiB(), residentEnd = residentKiB();
    std::printf("soak: %llu frames in %lld plays of %zu scripts\n", static_cast<unsigned long long>(frameUs.count()), plays,
                scripts.size());
    std::printf("memory: peak %ld KiB at 10 %%, %ld KiB at 100 %%; resident %ld KiB at 10 %%, %ld KiB at 100 %%\n",
                peakAtTenth, peakEnd, residentAtTenth, residentEnd);
    std::printf("frame time: p50 %.1f us, p90 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n",
                frameUs.percentile(0.5), frameUs.percentile(0.9), frameUs.percentile(0.99), frameUs.percentile(0.999),
                frameUs.max());
    bool grew = false;
    for (const auto& [scene, list] : counts) {
        auto [lo, hi] = std::minmax_element(list.begin(), list.end());
        std::printf("objects after loading \"%s\": %zu loads, %zu to %zu\n", scene.c_str(), list.size(), *lo, *hi);
        // The first load of a scene may differ from later ones (survivors of the previous scene);
        // from the second on, a scene must come back the same size.
        if (list.size() > 2 && *std::max_element(list.begin() + 1, list.end()) > list[1] + 16) grew = true;
    }
    // A tenth of the run is warm-up (caches, the allocator's pools); after it, memory stays flat.
    const long slack = std::max(4096L, peakAtTenth / 20);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so resident memory says nothing here; its
    // leak check at exit is what this build contributes.
    std::printf("memory: not judged under AddressSanitizer (its quarantine holds freed memory)\n");
    (void)slack;
    return grew ? 1 : 0;
#endif
    if (peakEnd > peakAtTenth + slack) {
        std::printf("memory: GREW by %ld KiB after the first tenth\n", peakEnd - peakAtTenth);
        grew = true;
    } else {
        std::printf("memory: flat after the first tenth (within %ld KiB)\n", slack);
    }
    return grew ? 1 : 0;
}
