// The navigation mesh a scene start keeps on disk: read back when the geometry is the same,
// built again (with one log line) when it changed or the file was damaged.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/log.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/nav/nav_static.hpp"
#include "platform/physics/collider.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, removed with everything in it when the object goes out of
// scope. It must therefore be declared before the starts that use it.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer that it can
        // change.
        std::string t = (fs::temp_directory_path() / "ds-navbake-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A floor with a wall across the middle and a second wall with a gap; wallZ moves the first.
struct Town {
    float wallZ = 0;
    NavMeshSettings settings;
};

// Each box gets a collider for its shape and a NavStatic for its area. The floor is 1 thick and
// centred at -0.5, so its top lies at y 0, where the walls stand and the trips begin and end.
void buildTown(World& w, const Town& t) {
    auto box = [&](const char* name, Vec3 pos, Vec3 size, NavArea area) {
        Object& o = w.createObject(name);
        o.transform().setPosition(pos);
        o.addComponent<BoxCollider>()->setSize(size);
        o.addComponent<NavStatic>()->area = area;
    };
    box("Floor", {0, -0.5f, 0}, {60, 1, 60}, NavArea::Walkable);
    // With wallZ 0 it spans z -15 to 15; with 12 it spans -3 to 27, so it blocks the straight line
    // of the first trip either way.
    box("Wall", {0, 1, t.wallZ}, {1, 2, 30}, NavArea::Obstacle);
    // Spans z -5 to 25 on a floor that ends at -30 and 30, which leaves a way round at both ends.
    box("Fence", {12, 1, 10}, {1, 2, 30}, NavArea::Obstacle);
}

// One start of the scene "Street" in a fresh world, as the game does at each level.
struct Start {
    // Declared before nav, because nav's initializer calls addSystem on it.
    World w;
    NavMeshSystem& nav;
    Start(const fs::path& folder, const Town& t, bool bake = true)
        : nav(w.addSystem(std::make_unique<NavMeshSystem>(t.settings))) {
        // The folder is set before the scene loads, as the load is what leaves the mesh ready.
        // With bake false no folder is set, and the mesh is built without touching any file.
        if (bake) nav.setBakeFolder(folder);
        w.addScene("Street", [t](World& w, Scene&) { buildTown(w, t); });
        w.loadSceneNow("Street");
    }
};

// The first three trips have a wall across their straight line and must bend; the last runs along
// x -25, clear of both.
const std::pair<Vec3, Vec3> kTrips[] = {
    {{-10, 0, 0}, {10, 0, 0}}, {{-20, 0, -20}, {20, 0, 25}}, {{5, 0, 20}, {25, 0, -25}}, {{-25, 0, 25}, {-25, 0, -25}},
};

// Every trip's corners and whether it arrives, from two meshes.
void expectSamePaths(const NavMeshSystem& a, const NavMeshSystem& b) {
    for (const auto& [from, to] : kTrips) {
        bool ca = false, cb = false;
        const auto pa = a.findPath(from, to, &ca), pb = b.findPath(from, to, &cb);
        ASSERT_FALSE(pa.empty());
        EXPECT_EQ(ca, cb);
        // Corners are compared exactly, not within a tolerance. The sizes must match first, since
        // the loop indexes both paths by the length of one.
        ASSERT_EQ(pa.size(), pb.size());
        for (std::size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i], pb[i]) << "corner " << i;
    }
}

// Counts lines since the last log::mark(); a line holding the text twice still counts once.
int linesWith(const std::string& part) {
    int n = 0;
    for (const auto& l : log::linesSinceMark()) n += l.find(part) != std::string::npos;
    return n;
}

}  // namespace

TEST(NavBake, TheSecondStartReadsTheMeshAndFindsTheSamePathsAsAFreshBuild) {
    log::setEcho(false);
    TempDir dir;
    Town town;
    Start first(dir.path, town);
    ASSERT_TRUE(first.nav.ready());
    EXPECT_EQ(first.nav.stats().bake, NavBake::Made);
    const fs::path file = first.nav.bakeFile("Street");
    ASSERT_TRUE(fs::exists(file));
    const auto written = fs::last_write_time(file);

    // Marked after the first start, so only what the second one logs is counted: reusing a file is
    // silent.
    log::mark();
    Start second(dir.path, town);
    ASSERT_TRUE(second.nav.ready());
    EXPECT_EQ(second.nav.stats().bake, NavBake::Reused);
    EXPECT_EQ(second.nav.stats().polygons, first.nav.stats().polygons);
    EXPECT_EQ(fs::last_write_time(file), written) << "a file that was used is not written again";
    EXPECT_EQ(linesWith("navigation"), 0);

    // Built without a folder, this start is the reference for what the mesh read from disk must
    // give.
    Start fresh(dir.path, town, false);
    EXPECT_EQ(fresh.nav.stats().bake, NavBake::NotUsed);
    expectSamePaths(second.nav, fresh.nav);
    EXPECT_EQ(second.nav.checkBake(file, second.nav.gather(second.w)), "");
}

TEST(NavBake, ChangedGeometryOrSettingsBuildTheMeshAgainWithOneLine) {
    log::setEcho(false);
    const struct {
        const char* change;
        std::function<void(Town&)> apply;
    } changes[] = {
        {"a wall moved", [](Town& t) { t.wallZ = 12; }},
        {"a wider agent", [](Town& t) { t.settings.agentRadius = 0.8f; }},
        {"a finer grid", [](Town& t) { t.settings.cellSize = 0.25f; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        TempDir dir;
        Town town;
        { Start baked(dir.path, town); }
        // Applied after the bake, so the file on disk still describes the unchanged town.
        c.apply(town);
        {
            // The probe has no bake folder, so it leaves the stale file in place for the next
            // start to meet. rfind with position 0 can match only at the beginning, so the result
            // 0 means the text starts with "stale (".
            Start probe(dir.path, town, false);
            EXPECT_EQ(probe.nav.checkBake(dir.path / "Street.navmesh", probe.nav.gather(probe.w)).rfind("stale (", 0), 0u);
        }
        log::mark();
        Start changed(dir.path, town);
        ASSERT_TRUE(changed.nav.ready());
        EXPECT_EQ(changed.nav.stats().bake, NavBake::RemadeStale);
        EXPECT_EQ(linesWith("building it again"), 1);
        // Together with the check above, the rebuild message is the only line logged.
        EXPECT_EQ(log::linesSinceMark().size(), 1u);
        // The mesh is the new geometry's, and the file now holds it.
        Start fresh(dir.path, town, false);
        expectSamePaths(changed.nav, fresh.nav);
        Start again(dir.path, town);
        EXPECT_EQ(again.nav.stats().bake, NavBake::Reused);
        expectSamePaths(again.nav, fresh.nav);
    }
}

TEST(NavBake, ADamagedFileIsNeverUsedButBuiltAgainWithOneLine) {
    log::setEcho(false);
    // Each entry changes a copy of the intact file's bytes. The first flips four bytes, 7 apart,
    // from the middle on; XOR with a nonzero value is sure to change each of them.
    const struct {
        const char* damage;
        std::function<void(std::string&)> apply;
    } damages[] = {
        {"a few bytes changed in a tile", [](std::string& b) { for (std::size_t i = 0; i < 4; ++i) b[b.size() / 2 + i * 7] ^= 0x5a; }},
        {"the last byte changed", [](std::string& b) { b.back() ^= 1; }},
        {"cut short", [](std::string& b) { b.resize(b.size() - 100); }},
        {"cut inside the header", [](std::string& b) { b.resize(20); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"bytes added at the end", [](std::string& b) { b += "tail"; }},
        {"not a mesh at all", [](std::string& b) { b.assign(b.size(), 'x'); }},
    };
    TempDir dir;
    Town town;
    // Serves every round as the reference for paths and as the source of the geometry given to
    // checkBake.
    Start fresh(dir.path, town, false);
    { Start baked(dir.path, town); }
    const fs::path file = dir.path / "Street.navmesh";
    ASSERT_TRUE(fs::exists(file));
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& d : damages) {
        SCOPED_TRACE(d.damage);
        std::string bytes = good;
        d.apply(bytes);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // checkBake reads them. Truncating keeps a shortened version from ending in the previous
        // round's bytes.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Has to come before the next start, which replaces the damaged file with a whole one.
        EXPECT_EQ(fresh.nav.checkBake(file, fresh.nav.gather(fresh.w)).rfind("damaged (", 0), 0u);
        log::mark();
        Start start(dir.path, town);
        ASSERT_TRUE(start.nav.ready());
        EXPECT_EQ(start.nav.stats().bake, NavBake::RemadeDamaged);
        EXPECT_EQ(linesWith("is damaged"), 1);
        EXPECT_EQ(log::linesSinceMark().size(), 1u);
        expectSamePaths(start.nav, fresh.nav);
        // Written again whole: the next start reads it.
        Start next(dir.path, town);
        EXPECT_EQ(next.nav.stats().bake, NavBake::Reused);
    }
}
