// The navigation mesh from marked level geometry, and agents walking on it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.hpp"
#include "platform/nav/nav_agent.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/nav/nav_static.hpp"
#include "platform/physics/collider.hpp"

using namespace ds;

namespace {

// Runs NavMeshSystem and NavAgent on small levels of box colliders marked with NavStatic, and
// checks the mesh, the paths and the walking. Level registers a scene whose builder places the
// geometry; loading it gives the system its input, and the tests then add agents and move them by
// running frames of 0.02 s. Checks on the log call log::mark() first, because linesWith looks only
// at lines since the mark and counts a line once however often the text occurs in it.
int linesWith(const std::string& part) {
    int n = 0;
    for (const auto& l : log::linesSinceMark()) n += l.find(part) != std::string::npos;
    return n;
}

// A 40 x 40 floor with a wall across the middle (x = 0, z from -8 to 8), an island platform out
// of reach at x = 40, and an inactive floor at x = 100.
struct Level {
    World w;
    // Declared after w because members are initialised in order and this reference comes out of
    // that world.
    NavMeshSystem& nav = w.addSystem(std::make_unique<NavMeshSystem>());

    static void build(World& w) {
        auto box = [&](const char* name, Vec3 pos, Vec3 size, NavArea area) {
            Object& o = w.createObject(name);
            o.transform().setPosition(pos);
            o.addComponent<BoxCollider>()->setSize(size);
            o.addComponent<NavStatic>()->area = area;
        };
        // Position is the centre of the box, so the floor's top lies at y = 0 and it spans -20 to
        // 20 in x and z. The wall stands on it from y = 0 to 2, and the island starts at x = 37,
        // 17 m past the floor's edge.
        box("Floor", {0, -0.5f, 0}, {40, 1, 40}, NavArea::Walkable);
        box("Wall", {0, 1, 0}, {1, 2, 16}, NavArea::Obstacle);
        box("Island", {40, -0.5f, 0}, {6, 1, 6}, NavArea::Walkable);
        // Another level of the same scene, switched on later by the game.
        box("Level2", {100, -0.5f, 0}, {10, 1, 10}, NavArea::Walkable);
        w.find("Level2")->setActive(false);
    }
    // Loading runs build() at once, so a test can use the mesh without running a frame first.
    Level() {
        w.addScene("Level", [](World& w, Scene&) { build(w); });
        w.loadSceneNow("Level");
    }
    NavAgent& agent(Vec3 at) {
        Object& o = w.createObject("Walker");
        o.transform().setPosition(at);
        return *o.addComponent<NavAgent>();
    }
    void seconds(float s) {
        // Rounded rather than cut off, since a float quotient just under a whole number would lose
        // a frame: 0.1 s must give 5 frames, 2 s give 100.
        for (int i = 0; i < static_cast<int>(std::lround(s / 0.02f)); ++i) w.runFrame(0.02f);
    }
};

}  // namespace

TEST(NavMesh, TheSceneStartBuildsTheMeshFromMarkedGeometry) {
    Level l;
    ASSERT_TRUE(l.nav.ready());
    EXPECT_GT(l.nav.stats().polygons, 4);
    // Four boxes of 12 triangles each; the inactive Level2 is counted too.
    EXPECT_EQ(l.nav.stats().inputTriangles, 48u);
    EXPECT_TRUE(l.nav.samplePosition({100, 0, 0}, 0.5f)) << "inactive levels are part of the mesh";
    // The floor is walkable, the wall and the ground it stands on are not.
    EXPECT_TRUE(l.nav.samplePosition({-5, 0, 0}, 0.5f));
    // The wall's top is flat and at y = 2, yet an obstacle gives no walkable surface.
    EXPECT_FALSE(l.nav.samplePosition({0, 2, 0}, 0.5f));
    // A reach of 0.3 stays within the wall's half thickness of 0.5, so the free floor beside it
    // cannot answer.
    EXPECT_FALSE(l.nav.samplePosition({0, 0, 0}, 0.3f));
    bool complete = false;
    auto path = l.nav.findPath({-5, 0, 0}, {5, 0, 0}, &complete);
    EXPECT_TRUE(complete);
    // A straight line would need just two points; a bend adds at least one.
    ASSERT_GE(path.size(), 3u);
    bool around = false;
    for (Vec3 p : path) around = around || std::abs(p.z) > 8.f;
    EXPECT_TRUE(around) << "the path goes round the end of the wall";
    path = l.nav.findPath({-5, 0, 0}, {40, 0, 0}, &complete);
    EXPECT_FALSE(complete) << "the island cannot be reached";
    ASSERT_FALSE(path.empty());
    // An incomplete path still leads to the reachable end nearest the goal, here close to the
    // floor's edge at x = 20.
    EXPECT_NEAR(path.back().x, 19.5f, 0.7f);
}

TEST(NavMesh, AnAgentWalksAroundAWallToItsDestination) {
    Level l;
    NavAgent& a = l.agent({-5, 0, 0});
    a.setSpeed(4);
    ASSERT_TRUE(a.setDestination({5, 0, 0}));
    l.seconds(0.1f);
    // The shortest way past the corners at z = 8 is about 9.2 + 1 + 9.2 = 19.4 m, and 0.1 s at
    // speed 4 uses up 0.4 m at most.
    EXPECT_GT(a.remainingDistance(), 18.f) << "the way round, not the 10 m through the wall";
    float closestToWall = 1e9f;
    for (int i = 0; i < 500; ++i) {
        l.seconds(0.02f);
        const Vec3 p = a.transform().position();
        // Counts positions alongside the wall only, because past its ends the agent has to cross x
        // = 0.
        if (std::abs(p.z) < 8.f) closestToWall = std::min(closestToWall, std::abs(p.x));
    }
    const Vec3 p = a.transform().position();
    EXPECT_NEAR(p.x, 5.f, 0.2f);
    EXPECT_NEAR(p.z, 0.f, 0.2f);
    EXPECT_NEAR(p.y, 0.f, 0.02f) << "feet on the floor";
    EXPECT_GT(closestToWall, 0.5f) << "never through the wall";
    EXPECT_LT(a.remainingDistance(), 0.1f);
    EXPECT_EQ(a.velocity(), Vec3(0)) << "stops on arrival";
}

TEST(NavMesh, SpeedZeroStopsAnAgentWhereItStands) {
    Level l;
    NavAgent& a = l.agent({-15, 0, -15});
    a.setDestination({-15, 0, 15});
    l.seconds(2);
    const Vec3 at = a.transform().position();
    // At the default speed of 3.5 the agent can cover 7 m in 2 s; 3 m is enough to show it was
    // walking.
    EXPECT_GT(at.z, -12.f);
    a.setSpeed(0);
    l.seconds(0.02f);
    const Vec3 stopped = a.transform().position();
    EXPECT_LT(glm::distance(stopped, at), 0.1f) << "no glide";
    l.seconds(1);
    EXPECT_EQ(a.transform().position(), stopped);
    a.setSpeed(3.5f);
    l.seconds(1);
    // No new destination was given, so the old one must outlast the stop.
    EXPECT_GT(a.transform().position().z, stopped.z + 1.f);
}

TEST(NavMesh, DestinationsOffTheMeshAreLoggedOnceAndTheAgentGoesToTheNearestReachablePoint) {
    struct Case {
        const char* what;
        Vec3 dest;
        Vec3 expect;  // about where it ends
    };
    const Case cases[] = {
        {"beyond the floor's edge", {-10, 0, 35}, {-10, 0, 19.5f}},
        {"on the island out of reach", {40, 0, 0}, {19.5f, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level l;
        NavAgent& a = l.agent({-10, 0, 10});
        log::mark();
        // 700 frames are 14 s, or 49 m at the default speed, enough for the way round the wall to
        // the floor's far edge.
        for (int i = 0; i < 700; ++i) {
            a.setDestination(c.dest);  // asked every frame, as a chaser does
            l.seconds(0.02f);
        }
        EXPECT_LE(linesWith("Walker: NavAgent destination"), 1);
        const Vec3 p = a.transform().position();
        EXPECT_NEAR(p.x, c.expect.x, 0.8f);
        EXPECT_NEAR(p.z, c.expect.z, 0.8f);
        EXPECT_TRUE(std::isfinite(a.remainingDistance()));
    }
    Level l;
    NavAgent& a = l.agent({-10, 0, 10});
    log::mark();
    a.setDestination({-10, 0, 35});
    // No frame has run since the request, so the line must come from setDestination itself.
    EXPECT_EQ(linesWith("is off the navigation mesh"), 1);
}

TEST(NavMesh, AnAgentMovedByItsTransformPlansAgainFromThere) {
    Level l;
    NavAgent& a = l.agent({-15, 0, 0});
    a.setDestination({-15, 0, 10});
    l.seconds(1);
    a.transform().setPosition({10, 0, 10});  // the other side of the wall
    // The way back is 25 m along z = 10, clear of the wall's end, and takes a little over 7 s at
    // 3.5.
    l.seconds(10);
    EXPECT_NEAR(a.transform().position().x, -15.f, 0.3f);
    EXPECT_NEAR(a.transform().position().z, 10.f, 0.3f);
}

TEST(NavMesh, BadSetupsAreLoggedAndAgentsStay) {
    // Nothing marked: no mesh.
    {
        World w;
        auto& nav = w.addSystem(std::make_unique<NavMeshSystem>());
        // Has a collider but no NavStatic, so it does not count as level geometry.
        w.createObject("Floor").addComponent<BoxCollider>()->setSize({10, 1, 10});
        log::mark();
        EXPECT_FALSE(nav.build(w));
        EXPECT_EQ(linesWith("navigation:"), 1);
        Object& o = w.createObject("Walker");
        auto* a = o.addComponent<NavAgent>();
        EXPECT_FALSE(a->setDestination({3, 0, 3}));
        for (int i = 0; i < 10; ++i) w.runFrame(0.02f);
        EXPECT_EQ(o.transform().position(), Vec3(0));
    }
    // An agent far from the mesh: one line, it stays; moved onto the mesh it walks.
    {
        Level l;
        log::mark();
        // Created after the mark, so the count below also covers anything logged while the agent
        // is set up.
        NavAgent& a = l.agent({0, 30, 0});
        a.setDestination({5, 0, 15});
        l.seconds(1);
        EXPECT_EQ(linesWith("Walker: NavAgent at"), 1);
        EXPECT_EQ(a.transform().position(), Vec3(0, 30, 0));
        EXPECT_FALSE(a.isOnNavMesh());
        a.transform().setPosition({5, 0, 10});
        // The destination given while off the mesh is still in force; the 5 m to it take about 1.5
        // s.
        l.seconds(3);
        EXPECT_TRUE(a.isOnNavMesh());
        EXPECT_NEAR(a.transform().position().z, 15.f, 0.3f);
    }
    // Bad values.
    {
        Level l;
        NavAgent& a = l.agent({-5, 0, 0});
        log::mark();
        a.setSpeed(-1);
        a.setSpeed(std::nanf(""));
        EXPECT_FALSE(a.setDestination({std::nanf(""), 0, 0}));
        // One line for each of the three refused calls, and the speed keeps its default.
        EXPECT_EQ(log::linesSinceMark().size(), 3u);
        EXPECT_EQ(a.speed(), 3.5f);
    }
}
