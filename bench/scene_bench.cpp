// Scene load time of a 2,000-object scene file: parse, build, fill fields, resolve references,
// run the hooks. The file is written once in a temp folder; every iteration loads it afresh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/scene/scene_files.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

class BenchMarker : public Behaviour {
    DS_CLASS(BenchMarker)
    float speed = 0;
    std::string label;
    Handle<Object> next;
};
void BenchMarker::describe(ClassInfo<BenchMarker>& c) {
    c.field("speed", &BenchMarker::speed).field("label", &BenchMarker::label).field("next", &BenchMarker::next);
}
DS_REGISTER(BenchMarker)

fs::path writeScene(int objects) {
    fs::path dir = fs::temp_directory_path() / "ds-scene-bench";
    fs::create_directories(dir / "scenes");
    std::ofstream out(dir / "scenes" / "big.json");
    out << "{\"objects\":[";
    const int perGroup = 50;
    for (int g = 0; g * perGroup < objects; ++g) {
        if (g) out << ",";
        out << "{\"name\":\"Group" << g << "\",\"position\":[" << g << ",0,0],\"children\":[";
        for (int i = 1; i < perGroup; ++i) {
            if (i > 1) out << ",";
            out << "{\"name\":\"Item" << i << "\",\"position\":[0,0," << i << "]";
            if (i % 4 == 0)
                out << ",\"components\":[{\"class\":\"BenchMarker\",\"speed\":2.5,\"label\":\"item\",\"next\":\"Group" << g
                    << "/Item" << i - 1 << "\"}]";
            out << "}";
        }
        out << "]}";
    }
    out << "]}";
    return dir;
}

void BM_SceneLoad(benchmark::State& state) {
    log::setEcho(false);
    const fs::path dir = writeScene(static_cast<int>(state.range(0)));
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        SceneFiles files(dir);  // fresh: no parse cache between iterations
        state.ResumeTiming();
        auto errors = files.build(*w, "scenes/big.json");
        state.PauseTiming();  // tearing the world down is not part of a load
        if (!errors.empty()) state.SkipWithError(errors[0].text().c_str());
        objects = w->objectCount();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    fs::remove_all(dir);
}
BENCHMARK(BM_SceneLoad)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
