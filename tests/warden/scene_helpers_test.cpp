// The booth camera and the small scene helpers: look-at, spinner, the panning camera, the chasing
// lights. The booth camera runs on the rig (it follows the level controller's booth panel); the
// others on a bare world.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "warden/cam_pos_checking.hpp"
#include "warden/look_at.hpp"
#include "warden/move_camera.hpp"
#include "warden/rotate_object.hpp"
#include "warden/trail.hpp"
#include "warden_rig.hpp"

using warden_test::Rig;
using namespace ds;

namespace {

void frames(World& w, int n) {
    for (int i = 0; i < n; ++i) w.runFrame(1.f / 60.f);
}

}  // namespace

TEST(WardenBoothCamera, GlidesToTheViewpointOfTheLowestOpenPage) {
    Rig r(2);
    // The booth: child 2 holds one viewpoint per page, the camera is a sibling.
    Object& booth = r.world->createObject("Booth");
    r.world->createObject("Cabin", &booth.transform());
    r.world->createObject("Figure", &booth.transform());
    Object& views = r.world->createObject("Views", &booth.transform());
    for (int i = 0; i < 6; ++i) r.world->createObject(fmt::format("V{}", i), &views.transform()).transform().setPosition(Vec3(i, 1, 10));
    Object& cam = r.world->createWith<CamPosChecking>("Cam", &booth.transform()).object();
    const Vec3 start(0, 2, 0);
    cam.transform().setPosition(start);

    r.frames(30);  // the panel is shut: no page is open
    EXPECT_EQ(cam.transform().position(), start);
    r.obj("Mission/Shop/Sub2").setActive(true);
    r.frames(30);  // a page that is on, under a panel that is off, is not open
    EXPECT_EQ(cam.transform().position(), start);

    r.obj("Mission/Shop").setActive(true);
    r.obj("Mission/Shop/Sub4").setActive(true);
    r.frames(1);
    const Vec3 goal(2, 1, 10);
    EXPECT_NEAR(glm::distance(cam.transform().position(), start + (goal - start) * (2.f / 60.f)), 0, 1e-5f);
    r.seconds(4);
    EXPECT_LT(glm::distance(cam.transform().position(), goal), 1e-2f);
    r.obj("Mission/Shop/Sub2").setActive(false);
    r.seconds(6);
    EXPECT_LT(glm::distance(cam.transform().position(), Vec3(4, 1, 10)), 1e-4f);
    const Vec3 there = cam.transform().position();
    r.obj("Mission/Shop").setActive(false);
    r.seconds(1);
    EXPECT_EQ(cam.transform().position(), there);
}

TEST(WardenSceneHelpers, LookAtFacesItsTargetAndTheSpinnerTurnsSevenDegreesASecond) {
    World w;
    Object& target = w.createObject("Target");
    target.transform().setPosition(Vec3(3, 0, 4));
    auto& look = w.createWith<lookAt>("Eye");
    look.target = &target;
    auto& spin = w.createWith<RotateObject>("Figure");
    spin.rotate = false;  // switched on again when it starts
    frames(w, 60);
    EXPECT_NEAR(glm::distance(look.transform().forward(), Vec3(0.6f, 0, 0.8f)), 0, 1e-5f);
    target.transform().setPosition(Vec3(0, 5, 0.0001f));
    frames(w, 1);
    EXPECT_GT(look.transform().forward().y, 0.99f);
    EXPECT_TRUE(spin.rotate);
    EXPECT_NEAR(spin.transform().eulerAngles().y, 7 * 61.f / 60.f, 0.01f);  // 61 frames
    spin.rotate = false;
    frames(w, 60);
    EXPECT_NEAR(spin.transform().eulerAngles().y, 7 * 61.f / 60.f, 0.01f);
}

TEST(WardenSceneHelpers, ThePanningCameraEasesInFollowsTheArrowsAndCoastsToAStop) {
    World w;
    Input& in = w.addSystem(std::make_unique<Input>());
    auto& cam = w.createWith<move_camera>("Cam");
    auto x = [&] { return cam.transform().position().x; };
    frames(w, 1);

    in.injectKey(Key::Left, true);
    in.injectKey(Key::Right, true);  // both held: the left arrow wins
    frames(w, 15);
    EXPECT_NEAR(cam.dir, -0.5f, 1e-4f);
    frames(w, 30);
    EXPECT_FLOAT_EQ(cam.dir, -1);  // full deflection after 0.5 s, then held there
    const float a = x();
    frames(w, 60);
    EXPECT_NEAR(x() - a, 2, 1e-3f);  // Speed 2 along +x for a negative dir
    in.injectKey(Key::LeftShift, true);
    const float b = x();
    frames(w, 60);
    EXPECT_NEAR(x() - b, 6, 1e-3f);
    in.injectKey(Key::LeftShift, false);

    in.injectKey(Key::Left, false);
    in.injectKey(Key::Right, false);
    frames(w, 30);  // released: dir back to 0 in 0.5 s
    EXPECT_NEAR(cam.dir, 0, 1e-4f);
    const float c = x();
    frames(w, 30);
    EXPECT_EQ(x(), c);

    in.injectKey(Key::Q, true);  // pans on its own, towards -x, whatever the arrows say
    frames(w, 1);
    in.injectKey(Key::Q, false);
    in.injectKey(Key::Left, true);
    frames(w, 60);
    EXPECT_TRUE(cam.dontTouchButtons);
    EXPECT_FLOAT_EQ(cam.dir, 1);
    EXPECT_LT(x(), c);
}

namespace {

struct Lights {
    World w;
    Trail* trail = nullptr;
    std::vector<MeshRenderer*> sprites;
    explicit Lights(int n, int nextRound = 8) {
        World::LifecycleHold hold(w);
        trail = &w.createWith<Trail>("Sign");
        trail->NextRound = nextRound;
        for (int i = 0; i < n; ++i) sprites.push_back(&w.createWith<MeshRenderer>(fmt::format("Bulb{}", i), &trail->transform()));
    }
    // 'o' lit, '.' dark, '?' anything else.
    std::string row() const {
        std::string s;
        for (const MeshRenderer* m : sprites) s += m->color == trail->MainColor ? 'o' : m->color == trail->Alpha ? '.' : '?';
        return s;
    }
};

}  // namespace

TEST(WardenSceneHelpers, TheChasingLightsRunADarkBandAlongTheRow) {
    {
        Lights l(8);  // no more sprites than NextRound: one dark wave, then nothing runs
        frames(l.w, 1);
        EXPECT_EQ(l.row(), ".???????");
        frames(l.w, 30);
        EXPECT_EQ(l.row(), "..??????");
        frames(l.w, 60 * 4);
        EXPECT_EQ(l.row(), "........");
        EXPECT_EQ(l.w.runningRoutines(), 0u);
    }
    {
        Lights l(12, 3);
        std::vector<std::string> rows;
        frames(l.w, 1);
        for (int i = 0; i < 8; ++i) {
            rows.push_back(l.row());
            frames(l.w, 30);
        }
        EXPECT_EQ(rows, (std::vector<std::string>{".???????????", "..??????????", "...?????????", "o...????????",
                                                  "oo...???????", "ooo...??????", ".ooo...?????", "..ooo...????"}));
    }
}

// 0 would start every wave inside the one before: it keeps 8, with one warning. A negative one
// is never reached: one dark wave, then every sprite rests dark.
TEST(WardenSceneHelpers, ATrailWhoseNextRoundIsZeroKeepsEightANegativeOneRunsOneWave) {
    {
        log::mark();
        Lights l(10, 0);
        frames(l.w, 1);
        EXPECT_EQ(l.trail->NextRound, 8);
        const auto& lines = log::linesSinceMark();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& s) { return s.find("NextRound") != std::string::npos; }), 1);
        frames(l.w, 60 * 4);
        EXPECT_EQ(l.row(), "o........?");  // the lit wave set out when the dark one reached sprite 8
    }
    {
        Lights l(10, -3);
        frames(l.w, 60 * 6);
        EXPECT_EQ(l.trail->NextRound, -3);
        EXPECT_EQ(l.row(), "..........");
        EXPECT_EQ(l.w.runningRoutines(), 0u);
    }
}
