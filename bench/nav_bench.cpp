// Navigation mesh build of a 200 x 200 m level with 100 box obstacles, from scene objects marked
// with NavStatic, on all hardware threads and on one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/core/world.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/nav/nav_static.hpp"
#include "platform/physics/collider.hpp"

using namespace ds;

namespace {

// Times repeated navigation mesh builds over one generated level, laid out before the timed loop
// so that creating objects is not measured. The fixed seed gives both thread settings the same
// obstacles.
void buildLevel(World& w) {
    auto box = [&](const std::string& name, Vec3 pos, Vec3 size, float yaw, NavArea area) {
        Object& o = w.createObject(name);
        o.transform().setPosition(pos);
        o.transform().setEulerAngles({0, yaw, 0});
        o.addComponent<BoxCollider>()->setSize(size);
        o.addComponent<NavStatic>()->area = area;
    };
    box("Floor", {0, -0.5f, 0}, {200, 1, 200}, 0, NavArea::Walkable);
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the result stays below 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 100; ++i) {
        // Centres lie within 90 m of the origin on each axis, and a box of at most 8 x 8 m reaches
        // under 6 m at any yaw, so none overhangs the floor's edge at 100.
        const Vec3 at(-90 + 180 * next(), 1, -90 + 180 * next());
        box("Obstacle" + std::to_string(i), at, {2 + 6 * next(), 2, 2 + 6 * next()}, 90 * next(), NavArea::Obstacle);
    }
}

void navBuild(benchmark::State& state) {
    World w;
    NavMeshSettings s;
    s.threads = static_cast<int>(state.range(0));
    auto& nav = w.addSystem(std::make_unique<NavMeshSystem>(s));
    buildLevel(w);
    for (auto _ : state) {
        if (!nav.build(w)) state.SkipWithError("no mesh");
    }
    state.counters["tiles"] = nav.stats().tiles;
    state.counters["polygons"] = nav.stats().polygons;
}
// Wall time, since CPU time of the main thread would miss work done on others.
BENCHMARK(navBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
