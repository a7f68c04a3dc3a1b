// Reading the game's models: a .glb parsed and prepared (checks, vertex-cache and overdraw
// order, far detail) from its bytes, and a model named again once it is cached, as every scene
// load after the first does. Each file the build made is its own case.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/log.hpp"
#include "platform/render/mesh_asset.hpp"
#include "platform/services/asset_paths.hpp"

using namespace ds;

namespace {

const char* const kModels[] = {"models/people.glb", "models/vehicles.glb", "models/street.glb", "models/trees.glb"};

void BM_MeshParse(benchmark::State& state) {
    const char* name = kModels[state.range(0)];
    auto file = findAsset(name);
    if (!file) {
        state.SkipWithError((std::string(name) + " is not built").c_str());
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::size_t vertices = 0;
    for (auto _ : state) {
        std::string err;
        auto a = parseMeshFile(bytes, name, &err);
        if (!a) {
            state.SkipWithError(err.c_str());
            return;
        }
        vertices = 0;
        for (const auto& p : a->parts) vertices += p.vertices.size();
        benchmark::DoNotOptimize(a);
    }
    state.SetLabel(std::string(name) + ", " + std::to_string(bytes.size() / 1024) + " KiB, " + std::to_string(vertices) + " vertices");
}
BENCHMARK(BM_MeshParse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_MeshCached(benchmark::State& state) {
    log::setEcho(false);
    for (const char* m : kModels) (void)loadMesh(m);
    for (auto _ : state)
        for (const char* m : kModels) benchmark::DoNotOptimize(loadMesh(m));
}
BENCHMARK(BM_MeshCached)->Unit(benchmark::kMicrosecond);

}  // namespace
