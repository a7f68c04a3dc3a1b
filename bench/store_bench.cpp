// Cost of the settings store's per-frame flush. A game writing one value a frame at 60 fps pays
// setInt + flush every frame; the store's budget for that is 0.2 ms.
#include "platform/core/log.hpp"
#include "platform/services/settings_store.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A store in a new folder under the temp dir (a real disk here, not tmpfs, or the numbers mean
// little), removed afterwards.
class BenchStore {
  public:
    BenchStore() {
        std::string tmpl = (fs::temp_directory_path() / "ds-store-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        std::string error;
        store_ = ds::SettingsStore::open(dir_, {}, &error);
        if (!store_) ds::log::error("bench: {}", error);
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    ds::SettingsStore* get() const { return store_.get(); }

  private:
    fs::path dir_;
    std::unique_ptr<ds::SettingsStore> store_;
};

void BM_StoreFlushOneWrite(benchmark::State& state) {
    BenchStore s;
    if (!s.get()) return state.SkipWithError("cannot open store");
    // A realistic file: a few hundred keys already there.
    for (int i = 0; i < 300; ++i) s.get()->setInt("setting." + std::to_string(i), i);
    s.get()->flush();
    // The WAL is checkpointed into the database (with two fsyncs) about every 1000 commits, inside
    // one frame's flush: worst_us shows that frame.
    int frame = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.get()->setInt("frame", ++frame);
        s.get()->flush();
        worst = std::max(
            worst,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_us"] = worst;
}
BENCHMARK(BM_StoreFlushOneWrite)->Unit(benchmark::kMicrosecond);

void BM_StoreFlushNothingPending(benchmark::State& state) {
    BenchStore s;
    if (!s.get()) return state.SkipWithError("cannot open store");
    s.get()->setInt("frame", 1);
    s.get()->flush();
    for (auto _ : state) s.get()->flush();
}
BENCHMARK(BM_StoreFlushNothingPending)->Unit(benchmark::kMicrosecond);

// For comparison: save() syncs to disk, which is why frames use flush().
void BM_StoreSaveOneWrite(benchmark::State& state) {
    BenchStore s;
    if (!s.get()) return state.SkipWithError("cannot open store");
    int frame = 0;
    for (auto _ : state) {
        s.get()->setInt("frame", ++frame);
        s.get()->save();
    }
}
BENCHMARK(BM_StoreSaveOneWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
