// Workload W: a synthetic gameplay scene (static nodes, HUD labels, trigger areas, kinematic
// movers, sight queries and one delayed call by name per frame), run headless for N frames of
// one physics tick and one update pass each, and reported in a fixed format.
//
//   workload_w [--scale K] [--frames N]      K = 0, 1, 4, 9, ...   N = 10000 by default
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "platform/core/instance.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/ui/text.hpp"

using namespace ds;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kMoverLayer = 1;

// One global tally that the scene's scripts write to and MainScript::report prints at the end.
struct Counters {
    long long physicsFrames = 0, idleFrames = 0;
    long long enters = 0, exits = 0;
    long long scheduled = 0, executed = 0;
    std::size_t maxPending = 0;
    long long queries = 0, queryHits = 0, rays = 0, rayHits = 0;
    // The minimum starts huge and the maximum at 0, so the first counted frame replaces both.
    float deltaMin = 1e9f, deltaMax = 0;
    bool timing = false;
};
Counters gC;

struct Config {
    int scale = 1;
    int frames = 10000;
    // Area grid size, filled in by build() from the scale. Mover reads it each tick to know where
    // its lane ends.
    int cols = 0, rows = 0;
};
Config gCfg;

using Clock = std::chrono::steady_clock;

class HudItem : public Behaviour {
public:
    double t = 0;
    Text* label = nullptr;
    void update() override {
        t -= Time::deltaTime();
        // Adding 120 instead of resetting keeps the overshoot, so the labels stay out of step with
        // each other: -0.01 becomes 119.99.
        if (t < 0) t += 120;
        const int minutes = static_cast<int>(t) / 60;
        const int seconds = static_cast<int>(std::round(std::fmod(t, 60.0)));
        // Formatted into a buffer as game code writes a ticking counter: the label allocates only
        // when the shown text changes.
        char buf[24];
        char* end = fmt::format_to(buf, FMT_COMPILE("{}:{}"), minutes, seconds);  // two ints fit
        label->setTextFrom(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
};

class Area : public Behaviour {
public:
    void onTriggerEnter(Collider&) override { ++gC.enters; }
    void onTriggerExit(Collider&) override { ++gC.exits; }
};

class Mover : public Behaviour {
public:
    // The mover keeps its own position and overwrites the transform with it, so p has to start
    // equal to the object's placed position.
    Vec3 p{0}, v{0};
    void fixedUpdate() override {
        p += v * Time::fixedDeltaTime();
        // A lane runs from -10 up to 20 * cols - 10. With 10 columns, reaching 190 jumps back to
        // -10. Both ends lie 10 units from the nearest area centre, so the jump lands outside the
        // 4-unit boxes. One subtraction is enough because a tick moves only 1/6 of a unit.
        if (p.x >= 20.f * gCfg.cols - 10.f) p.x -= 20.f * gCfg.cols;
        if (p.z >= 20.f * gCfg.rows - 10.f) p.z -= 20.f * gCfg.rows;
        transform().setPosition(p);
    }
};

class Sight : public Behaviour {
public:
    int phase = 0;
    PhysicsWorld* physics = nullptr;
    void fixedUpdate() override {
        // Queries on one tick in twelve. A starting phase of 0 gives the first query on the 12th
        // tick, 11 on the first.
        if (++phase < 12) return;
        phase = 0;
        const Vec3 at = transform().position();
        std::vector<Collider*> hits = physics->overlapSphere(at, 15.f, kAllLayers, false);
        // Caps the rays one query can cost. The cap comes before the tally, so queryHits counts at
        // most 32 per query.
        if (hits.size() > 32) hits.resize(32);
        ++gC.queries;
        gC.queryHits += static_cast<long long>(hits.size());
        for (Collider* c : hits) {
            ++gC.rays;
            const Vec3 to = c->bounds().center - at;
            // The ray is as long as the distance to the collider's centre. A hit on anything along
            // it counts, not just on c.
            if (physics->raycast(at, to, glm::length(to), kAllLayers, false)) ++gC.rayHits;
        }
    }
};

class MainScript : public Behaviour {
    DS_CLASS(MainScript)
    int frame = 0;
    bool done = false;
    std::vector<HudItem*> hud;
    Clock::time_point start;
    double setupMs = 0;

    void fixedUpdate() override {
        // Ticks that run before the first update are left out, as the clock has not started yet.
        if (gC.timing) ++gC.physicsFrames;
    }
    void update() override {
        ++frame;
        if (frame == 1) {
            gC.timing = true;
            start = Clock::now();
        }
        // The clock starts in update 1 and stops in update N + 1, so it spans N whole frames.
        // Returning here keeps this extra update out of the counts: with 3 frames, updates 1 to 3
        // are counted and the 4th reports.
        if (frame == gCfg.frames + 1) {
            report(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            done = true;
            return;
        }
        ++gC.idleFrames;
        const float dt = Time::deltaTime();
        gC.deltaMin = std::min(gC.deltaMin, dt);
        gC.deltaMax = std::max(gC.deltaMax, dt);
        // The name must match the one registered in describe(). The 0.5 delay is 30 frame steps of
        // 1/60, so calls pile up to about that many, and the last ones are still waiting when the
        // report is printed.
        invoke("_on_delayed_call", 0.5f, Value(frame));
        ++gC.scheduled;
        gC.maxPending = std::max(gC.maxPending, world().pendingCalls());
    }
    void onDelayedCall(int) { ++gC.executed; }

    void report(double wallMs) {
        // At scale 0 there are no labels. The empty check comes first, so hud[i] is never indexed
        // then.
        auto text = [&](std::size_t i) { return hud.empty() ? std::string("-") : hud[i]->label->text(); };
        std::printf("hud_first=%s hud_last=%s\n", text(0).c_str(), text(hud.empty() ? 0 : hud.size() - 1).c_str());
        std::printf("delta min=%.9f max=%.9f (expect 1/60 = 0.016666667)\n", gC.deltaMin, gC.deltaMax);
        std::printf("nodes=%zu objects=%zu setup_ms=%.1f\n", world().objectCount(), instances::liveCount(), setupMs);
        // The division is sound because main() refuses a frame count below 1. For example, 250 ms
        // over 10000 frames prints 25.00 us.
        std::printf(
            "RESULT scale=%d frames=%d wall_ms=%.1f us_per_frame=%.2f physics_frames=%lld idle_frames=%lld enters=%lld exits=%lld "
            "calls_scheduled=%lld calls_executed=%lld max_pending=%zu queries=%lld query_hits=%lld rays=%lld ray_hits=%lld\n",
            gCfg.scale, gCfg.frames, wallMs, wallMs * 1000.0 / gCfg.frames, gC.physicsFrames, gC.idleFrames, gC.enters, gC.exits,
            gC.scheduled, gC.executed, gC.maxPending, gC.queries, gC.queryHits, gC.rays, gC.rayHits);
        std::fflush(stdout);
    }
};

void MainScript::describe(ClassInfo<MainScript>& c) { c.method("_on_delayed_call", &MainScript::onDelayedCall); }
DS_REGISTER(MainScript)

MainScript& build(World& w, PhysicsWorld& physics) {
    const int k = gCfg.scale;
    const int s = static_cast<int>(std::lround(std::sqrt(static_cast<double>(k))));
    // The grid grows with the scale: scale 4 gives s = 2, so 20 x 10 = 200 areas, always 50 per
    // unit of scale like the other per-scale counts.
    gCfg.cols = 10 * s;
    gCfg.rows = 5 * s;
    const int C = gCfg.cols, R = gCfg.rows;

    Object& main = w.createObject("Main");
    auto& script = *main.addComponent<MainScript>();
    Transform* root = &main.transform();
    // Scale 0 leaves only the main script and its delayed calls, a baseline for the cost of an
    // almost empty world.
    if (k == 0) return script;

    Object& statics = w.createObject("Static", root);
    for (int g = 0; g < 10 * k; ++g) {
        Object& group = w.createObject("Group" + std::to_string(g), &statics.transform());
        group.transform().setLocalPosition({10.f * g, 0, -40});
        for (int c = 0; c < 40; ++c)
            w.createObject("Node" + std::to_string(c), &group.transform())
                .transform()
                .setLocalPosition({static_cast<float>(c % 8), 0, static_cast<float>(c / 8)});
    }

    Object& hud = w.createObject("Hud", root);
    for (int i = 0; i < 100 * k; ++i) {
        Object& item = w.createObject("HudItem" + std::to_string(i), &hud.transform());
        auto* h = item.addComponent<HudItem>();
        // The uneven offsets make labels change their text on different frames. From i = 82 the
        // start is above 120, which lasts only until the first wrap.
        h->t = 90.0 + 0.37 * i;
        h->label = w.createObject("Label", &item.transform()).addComponent<Text>();
        script.hud.push_back(h);
    }

    Object& areas = w.createObject("Areas", root);
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R; ++r) {
            Object& a = w.createObject("Area_" + std::to_string(c) + "_" + std::to_string(r), &areas.transform());
            a.transform().setPosition({20.f * c, 0, 20.f * r});
            auto* box = a.addComponent<BoxCollider>();
            box->setSize({4, 4, 4});
            box->setIsTrigger(true);
            a.addComponent<Area>();
        }

    Object& movers = w.createObject("Movers", root);
    auto mover = [&](const std::string& name, Vec3 p, Vec3 v) {
        Object& o = w.createObject(name, &movers.transform());
        o.setLayer(kMoverLayer);
        o.transform().setPosition(p);
        o.addComponent<BoxCollider>();  // 1 x 1 x 1
        o.addComponent<Rigidbody>()->setIsKinematic(true);
        auto* m = o.addComponent<Mover>();
        // Same start as the transform above, or the first tick would move the object elsewhere.
        m->p = p;
        m->v = v;
    };
    // Starts are spread along the lane and wrapped into its range. With C = 10 and R = 5, i = 6
    // gives 222 mod 200 = 22, so x = 12, in row 1 at z = 20.
    for (int i = 0; i < 5 * k; ++i)
        mover("RowMover" + std::to_string(i), {-10.f + static_cast<float>(std::fmod(37.0 * i, 20.0 * C)), 0, 20.f * (i % R)}, {10, 0, 0});
    // Integer division spreads the movers over the columns: at scale 1 they take columns 0, 2, 4,
    // 6 and 8.
    for (int j = 0; j < 5 * k; ++j)
        mover("ColMover" + std::to_string(j), {20.f * (j * C / (5 * k)), 0, -10.f + static_cast<float>(std::fmod(23.0 * j, 20.0 * R))},
              {0, 0, 10});
    // Movers pass through each other.
    physics.setLayerCollision(kMoverLayer, kMoverLayer, false);

    Object& sight = w.createObject("Sight", root);
    for (int j = 0; j < 5 * k; ++j) {
        Object& o = w.createObject("Sight" + std::to_string(j), &sight.transform());
        // Sits midway between four areas, hence one gap fewer than columns or rows. With a 10 x 5
        // grid, j = 2 gives gaps 5 and 2, so x = 110 and z = 50.
        o.transform().setPosition({20.f * ((7 * j) % (C - 1)) + 10.f, 0, 20.f * ((3 * j) % (R - 1)) + 10.f});
        auto* sn = o.addComponent<Sight>();
        // Staggered phases spread the queries over the ticks instead of bunching them on one.
        sn->phase = j % 12;
        sn->physics = &physics;
    }
    return script;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--scale") gCfg.scale = std::atoi(argv[i + 1]);
        else if (a == "--frames") gCfg.frames = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: workload_w [--scale K] [--frames N]\n");
            return 2;
        }
    }
    const int root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(gCfg.scale))));
    // Squaring the rounded root back exposes scales that are not squares: 5 rounds to 2, and 4 is
    // not 5.
    if (gCfg.scale < 0 || root * root != gCfg.scale || gCfg.frames < 1) {
        std::fprintf(stderr, "workload_w: --scale must be a perfect square (0, 1, 4, 9, ...) and --frames at least 1\n");
        return 2;
    }

    World w;
    // One physics tick per frame: the fixed step is the frame time.
    w.setFixedDeltaTime(kDt);
    // Added before build(), which hands this reference to the Sight scripts and sets the layer
    // rule on it.
    auto& physics = w.addSystem(std::make_unique<PhysicsWorld>());

    const auto t0 = Clock::now();
    MainScript& script = build(w, physics);
    // Stored before the first frame runs, since report() prints it from inside the loop.
    script.setupMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    while (!script.done) w.runFrame(kDt);
    return 0;
}
