// Walking on foot: the capsule controller against floors, steps and walls, and the touch pad.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/character/character_controller.hpp"
#include "platform/character/touch_pad.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/ui/canvas.hpp"

using namespace ds;

namespace {

// Walks a character through small worlds made of boxes by injecting input, running frames and then
// reading where it ended up. Yard bundles the world, its input and physics systems, and helpers
// that add boxes, add a walker, hold keys and let time pass. Keys stay held until they are
// released, so the later steps of a test build on the position and keys left by the earlier ones.
// The last test drives a touch pad the same way, with fingers, the mouse and keys.
struct Yard {
    World w;
    // The world has to stay declared above both systems: members are initialised in declaration
    // order, and these initialisers call addSystem on it. The world takes ownership, so the
    // members are only references.
    Input& input = w.addSystem(std::make_unique<Input>());
    PhysicsWorld& physics = w.addSystem(std::make_unique<PhysicsWorld>());
    // The position is the middle of the box and the size its full extent. A floor 1 high at y -0.5
    // therefore has its top at y 0.
    Object& box(const char* name, Vec3 center, Vec3 size) {
        Object& o = w.createObject(name);
        o.transform().setPosition(center);
        o.addComponent<BoxCollider>()->setSize(size);
        return o;
    }
    // The capsule is 1.8 high and centred 0.9 above the object, so the object's position is at its
    // feet. Standing on a floor whose top is at 0 reads as y 0.
    CharacterController& walker(Vec3 at) {
        Object& o = w.createObject("Warden");
        o.transform().setPosition(at);
        auto* c = o.addComponent<CharacterController>();
        c->setRadius(0.4f);
        c->setHeight(1.8f);
        c->setCenter({0, 0.9f, 0});
        return *c;
    }
    void seconds(float s, float frame = 1.f / 60.f) {
        // Rounding guards against float division falling just short: 0.2 s at 60 frames a second
        // must give 12 frames, where truncation could give 11.
        for (int i = 0; i < static_cast<int>(std::lround(s / frame)); ++i) w.runFrame(frame);
    }
    void hold(Key k, bool down) { input.injectKey(k, down); }
};

}  // namespace

TEST(CharacterWalk, WalksRelativeToTheCameraAndRunsWithShift) {
    Yard y;
    y.box("Floor", {0, -0.5f, 0}, {100, 1, 100});
    Object& cam = y.w.createObject("Cam");
    cam.transform().setEulerAngles({20, 90, 0});  // looks down a little, towards +X
    CharacterController& c = y.walker({0, 0, 0});
    c.cameraTransform = &cam;
    // A few frames without input let the character settle on the floor, so that the walk is
    // measured from the ground.
    y.seconds(0.2f);
    ASSERT_TRUE(c.isGrounded());

    y.hold(Key::W, true);
    y.seconds(1);
    Vec3 p = c.transform().position();
    // One second of walking covers 2 m. The camera's downward tilt must not shorten that or push
    // the character into the floor.
    EXPECT_NEAR(p.x, 2.f, 0.1f) << "forwards is the camera's forward across the ground";
    EXPECT_NEAR(p.z, 0.f, 0.01f);
    EXPECT_NEAR(p.y, 0.f, 0.05f);
    EXPECT_GT(c.transform().forward().x, 0.99f) << "turned to face the way it walks";
    y.hold(Key::W, false);
    y.hold(Key::D, true);
    y.hold(Key::LeftShift, true);
    y.seconds(1);
    EXPECT_TRUE(c.isRunning());
    // One second with shift held covers 5 m, against 2 m when walking.
    EXPECT_NEAR(c.transform().position().z, -5.f, 0.2f) << "the camera's right is -Z here, at run speed";
    y.hold(Key::D, false);
    // Shift is still held here. Running has to end because the movement key was released, not
    // because shift was.
    y.seconds(0.1f);
    EXPECT_FALSE(c.isRunning());
    EXPECT_LT(glm::length(c.velocity()), 0.01f);
}

TEST(CharacterWalk, ClimbsSmallStepsAndIsStoppedByWallsAlongWhichItSlides) {
    Yard y;
    y.box("Floor", {0, -0.5f, 0}, {100, 1, 100});
    y.box("Step", {0, 0.125f, 5}, {10, 0.25f, 4});      // 0.25 m up, z from 3 to 7
    y.box("Wall", {0, 1, 12}, {10, 2, 1});              // z from 11.5
    CharacterController& c = y.walker({0, 0, 0});
    y.seconds(0.2f);
    y.hold(Key::W, true);
    // At 2 m/s this ends at z 5, the middle of the step, so the height is read well away from both
    // edges.
    y.seconds(2.5f);  // 5 m: onto the step
    EXPECT_NEAR(c.transform().position().y, 0.25f, 0.05f);
    EXPECT_NEAR(c.transform().position().z, 5.f, 0.1f);
    // Another 5 s would carry it to z 15 in the open. The step ends at z 7 and the wall's face is
    // at 11.5, so the capsule's centre stops one radius short, at 11.1.
    y.seconds(5);     // off the step's far side and into the wall
    EXPECT_NEAR(c.transform().position().y, 0.f, 0.05f) << "down again";
    EXPECT_NEAR(c.transform().position().z, 11.5f - 0.4f, 0.1f) << "stopped by the wall";
    // Into the wall at an angle: it slides along it.
    y.hold(Key::D, true);
    // W is still down, so the character pushes into the wall and sideways at once. The sideways
    // part must survive while z stays at the wall.
    y.seconds(1);
    EXPECT_GT(c.transform().position().x, 1.f);
    EXPECT_LT(c.transform().position().z, 11.5f - 0.39f);
}

TEST(CharacterWalk, NeverFallsThroughTheGround) {
    struct Case {
        const char* what;
        float floorThickness;
        float frame;  // seconds per frame
        Vec3 start;
    };
    // A 30 m drop that lands within 5 s averages at least 6 m/s. That is 1.5 m in a quarter-second
    // frame, or 0.1 m at 60 frames a second, both more than the 0.02 m floor. Testing only the end
    // position of each frame could miss the floor altogether.
    const Case cases[] = {
        {"long fall onto a thin floor", 0.02f, 1.f / 60.f, {0, 30, 0}},
        {"frames of a quarter second", 0.02f, 0.25f, {0, 30, 0}},
        {"starting sunk into the floor", 1.f, 1.f / 60.f, {0, -0.3f, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Yard y;
        // Lowering the box by half its thickness keeps the top at y 0 in each case, so one
        // expected height serves them all.
        y.box("Floor", {0, -k.floorThickness * 0.5f, 0}, {50, k.floorThickness, 50});
        CharacterController& c = y.walker(k.start);
        // Walking during the fall adds sideways motion to the test. Even 5 s at 2 m/s is only 10
        // m, well inside the floor's 25 m reach.
        y.hold(Key::W, true);
        y.seconds(5, k.frame);
        const Vec3 p = c.transform().position();
        EXPECT_NEAR(p.y, 0.f, 0.06f);
        EXPECT_TRUE(c.isGrounded());
        // The height check would already fail on a NaN, but nothing else here looks at x and z.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    }
}

TEST(CharacterWalk, TriggerVolumesSeeTheCharacter) {
    struct Zone : Behaviour {
        int enters = 0, leaves = 0;
        void onTriggerEnter(Collider&) override { ++enters; }
        void onTriggerExit(Collider&) override { ++leaves; }
    };
    Yard y;
    y.box("Floor", {0, -0.5f, 0}, {100, 1, 100});
    Object& door = y.box("Door", {0, 1, 4}, {2, 2, 2});
    door.getComponent<BoxCollider>()->setIsTrigger(true);
    auto* zone = door.addComponent<Zone>();
    CharacterController& c = y.walker({0, 0, 0});
    // The character carries a counter too, so the enter event is checked on both sides of the
    // contact.
    auto* seen = c.object().addComponent<Zone>();
    c.object().addComponent<Rigidbody>();  // the game keeps one on its player; it only follows along
    y.hold(Key::W, true);
    y.seconds(5);
    EXPECT_NEAR(c.transform().position().y, 0.f, 0.05f);
    // The door spans z 3 to 5 and the walk covers about 10 m, so the character goes in and comes
    // out. A count of exactly 1 also rules out an enter event repeated for each frame spent
    // inside.
    EXPECT_EQ(zone->enters, 1);
    EXPECT_EQ(zone->leaves, 1);
    EXPECT_EQ(seen->enters, 1);
    EXPECT_GT(c.transform().position().z, 8.f) << "a trigger does not block";
}

TEST(CharacterPad, TouchesInsideItsAreaDeflectTheStick) {
    Yard y;
    Object& padObj = y.w.createObject("GamePlayControls");
    auto* pad = padObj.addComponent<TouchPad>();
    Object& stick = y.w.createObject("Stick", &padObj.transform());
    pad->stick = &stick;
    CharacterController& c = y.walker({0, 0, 0});
    c.touchPad = pad;

    y.input.injectTouch(1, TouchPhase::Began, {900, 500});  // outside the left half
    y.w.runFrame(1.f / 60.f);
    EXPECT_FALSE(pad->touching());
    y.input.injectTouch(1, TouchPhase::Ended, {900, 500});
    y.input.injectTouch(2, TouchPhase::Began, {200, 500});
    y.w.runFrame(1.f / 60.f);
    EXPECT_TRUE(pad->touching());
    // The point first touched becomes the centre of the stick, so a new touch gives no deflection
    // until it moves.
    EXPECT_EQ(pad->axis(), Vec2(0));
    y.input.injectTouch(2, TouchPhase::Moved, {350, 500});  // past the 100 px radius, to the right
    y.w.runFrame(1.f / 60.f);
    EXPECT_NEAR(pad->axis().x, 1.f, 1e-5f);
    // The axis is limited to 1 but the offset is not: 350 - 200 stays 150 px, although the radius
    // is 100.
    EXPECT_EQ(pad->stickOffset(), Vec2(150, 0));
    y.input.injectTouch(2, TouchPhase::Moved, {200, 450});  // 50 px up the screen: half forwards
    y.w.runFrame(1.f / 60.f);
    // Screen y grows downwards while the axis counts up as positive, so going from 500 to 450
    // gives 50 / 100 = 0.5.
    EXPECT_NEAR(pad->axis().y, 0.5f, 1e-5f);

    // Touches switched off: it lets go and ignores new ones; the stick image hides and shows.
    pad->SetTouchEnabled(false);
    // Finger 2 is still down here, so the pad has to drop a touch it is already following.
    y.w.runFrame(1.f / 60.f);
    EXPECT_FALSE(pad->touching());
    EXPECT_EQ(pad->axis(), Vec2(0));
    pad->SetStickVisible(false);
    EXPECT_FALSE(stick.activeSelf());
    pad->SetStickVisible(true);
    EXPECT_TRUE(stick.activeSelf());
    pad->SetTouchEnabled(true);
    // Finger 2 is lifted before the mouse part so that it cannot take hold of the pad again.
    y.input.injectTouch(2, TouchPhase::Ended, {200, 450});
    y.w.runFrame(1.f / 60.f);

    // The mouse works like a finger, and the keys push the stick as well.
    y.input.injectMouseButton(true, {100, 600});
    // The press gets a frame of its own to fix the centre at y 600. The move to 500 is then 100 px
    // up, which is full deflection.
    y.w.runFrame(1.f / 60.f);
    y.input.injectMouseMove({100, 500});
    y.w.runFrame(1.f / 60.f);
    EXPECT_NEAR(pad->axis().y, 1.f, 1e-5f);
    y.input.injectMouseButton(false, {100, 500});
    y.hold(Key::Left, true);
    pad->RunDown();
    y.w.runFrame(1.f / 60.f);
    // With the mouse released, the Left key alone sets the axis. RunDown turns running on without
    // shift being held.
    EXPECT_EQ(pad->axis(), Vec2(-1, 0));
    EXPECT_TRUE(pad->running());
}

// The HUD's pad: its area and radius are the canvas's reference pixels, so on a dense phone screen
// (a touch low on a 1170-pixel-high screen is far below y 720) the stick still takes hold and
// deflects by the same share of the screen.
TEST(CharacterPad, OnACanvasItsAreaAndRadiusFollowTheScreensSize) {
    for (Vec2 screen : {Vec2(1280, 720), Vec2(2532, 1170), Vec2(1920, 1080)}) {
        SCOPED_TRACE(fmt::format("{} x {}", screen.x, screen.y));
        Yard y;
        y.input.setScreenSize(screen);
        Object& canvas = y.w.createObject("Canvas");
        auto* cv = canvas.addComponent<Canvas>();
        Object& padObj = y.w.createObject("Controls", &canvas.transform());
        auto* pad = padObj.addComponent<TouchPad>();
        pad->areaMin = {0, 300};
        pad->areaMax = {560, 720};
        Object& area = y.w.createObject("Area", &padObj.transform());
        auto* rt = area.addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {60, 40};
        rt->sizeDelta = {240, 240};
        pad->area = &area;
        y.w.runFrame(1.f / 60.f);
        const float k = cv->scaleFactor();
        const Vec2 middle = rt->screenRect()->center();

        y.input.injectTouch(1, TouchPhase::Began, {screen.x - 10, middle.y});  // the right-hand side
        y.w.runFrame(1.f / 60.f);
        EXPECT_FALSE(pad->touching());
        y.input.injectTouch(1, TouchPhase::Ended, {screen.x - 10, middle.y});
        y.input.injectTouch(2, TouchPhase::Began, middle);
        y.w.runFrame(1.f / 60.f);
        ASSERT_TRUE(pad->touching());
        y.input.injectTouch(2, TouchPhase::Moved, middle - Vec2(0, 50 * k));  // half the radius up
        y.w.runFrame(1.f / 60.f);
        EXPECT_NEAR(pad->axis().y, 0.5f, 1e-4f);
        y.input.injectTouch(2, TouchPhase::Ended, middle);
    }
}
