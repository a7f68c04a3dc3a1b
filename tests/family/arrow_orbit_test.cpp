// The guidance arrow and the orbit camera rig on the Family rig.
#include <gtest/gtest.h>

#include <cmath>

#include "family/arrow_look_at.hpp"
#include "family/orbit_camera.hpp"
#include "family_rig.hpp"
#include "platform/ui/canvas.hpp"

using namespace ds;
using family_test::Rig;

namespace {
// Heading in degrees from +z towards +x, between -180 and 180: a forward of (1, 0, 0) gives 90.
// Pitch drops out, since y is not read.
float yawOf(const Transform& t) {
    const Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}
// Shortest way round between two headings, 0 to 180. For 350 and 10: 340 + 540 = 880, 160 after
// fmod, minus 180 is -20, so 20. fmod keeps the sign of its first operand, so a - b must not fall
// below -540.
float angleDiff(float a, float b) { return std::abs(std::fmod(a - b + 540.f, 360.f) - 180.f); }
}  // namespace

TEST(FamilyArrow, TheFirstTargetFollowsTheLevel) {
    const char* want[10] = {"T1", "T1", "T1", "T1", "T1", "T3", "T2", "T1/T1_0", "T1", "T1"};
    for (int level = 0; level < 10; ++level) {
        // The level goes into the store before the scene loads, so each one needs a fresh rig.
        Rig r(level);
        ArrowLookAt* a = ArrowLookAt::instance();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Target.get(), &r.obj("Levels/Level" + std::to_string(level) + "/" + want[level])) << "level " << level;
    }
}

TEST(FamilyArrow, TurnsToItsTargetKeepingUpUp) {
    Rig r(0);
    ArrowLookAt* a = ArrowLookAt::instance();
    Object& goal = r.world->createObject("Goal");
    goal.transform().setPosition(a->transform().position() + Vec3(5, -1, 5));
    a->Target = &goal;
    r.frames(1);
    const Vec3 to = glm::normalize(goal.transform().position() - a->transform().position());
    EXPECT_GT(glm::dot(a->transform().forward(), to), 0.999f);
    EXPECT_NEAR(a->transform().right().y, 0, 1e-4f) << "no roll";
}

class OrbitRig : public ::testing::Test {
protected:
    // r must stay declared before cam, whose initializer searches the loaded scene.
    Rig r{3};
    OrbitCamera* cam = r.obj("CameraRig").getComponent<OrbitCamera>();
    // Runs a frame after the event, so that each phase of a touch is handled before the next one
    // is injected.
    void touch(int id, TouchPhase ph, Vec2 at) {
        r.input->injectTouch(id, ph, at);
        r.frames(1);
    }
};

TEST_F(OrbitRig, StartsBehindTheFatherAndTurnsHimWithTheCamera) {
    ASSERT_NE(cam, nullptr);
    Transform& father = r.obj("Father").transform();
    EXPECT_EQ(cam->Target(), &r.obj("Father")) << "found by the Player tag";
    EXPECT_LT(angleDiff(yawOf(cam->transform()), yawOf(father)), 0.5f);
    cam->x = 20;  // 30 degrees a frame
    r.frames(1);
    cam->x = 0;
    cam->Mobile = true;  // keep x as set: no finger, no change
    r.seconds(1.5f);
    EXPECT_LT(angleDiff(yawOf(father), yawOf(cam->transform())), 1.f) << "PlayerLock turns the father";
    // The two headings already agreed at the start, so the check above would also pass if nothing
    // had turned; this one wants him more than 25 degrees away from 270.
    EXPECT_GT(angleDiff(yawOf(father), 270.f), 25.f);
}

TEST_F(OrbitRig, TiltIsClampedAndAutoReturnFollowsTheInput) {
    cam->Mobile = true;
    cam->y = 100;
    r.frames(1);
    // y and the tilt have opposite signs, and m_TiltMin is kept without its minus. An input of 100
    // is enough to reach the limit in one frame.
    EXPECT_FLOAT_EQ(cam->m_TiltAngle, -cam->m_TiltMin);
    cam->y = -100;
    r.frames(1);
    EXPECT_FLOAT_EQ(cam->m_TiltAngle, cam->m_TiltMax);
    cam->m_VerticalAutoReturn = true;
    cam->y = 0.5f;
    r.frames(1);
    // With auto return y sets the angle itself instead of adding to it: half the input gives half
    // the limit at once, even coming from m_TiltMax, and zero input gives level.
    EXPECT_FLOAT_EQ(cam->m_TiltAngle, -cam->m_TiltMin * 0.5f);
    cam->y = 0;
    r.frames(1);
    EXPECT_FLOAT_EQ(cam->m_TiltAngle, 0);
}

TEST_F(OrbitRig, AFingerTurnsOnlyOnTheRightAndOutsideControls) {
    cam->Mobile = true;
    const Vec2 screen = r.input->screenSize();
    // The left part of the screen never turns.
    touch(1, TouchPhase::Began, {screen.x * 0.2f, 400});
    touch(1, TouchPhase::Moved, {screen.x * 0.2f + 50, 400});
    EXPECT_FLOAT_EQ(cam->x, 0);
    touch(1, TouchPhase::Ended, {screen.x * 0.2f + 50, 400});
    // A drag on the right turns by a tenth of its pixels; a resting finger keeps the turn.
    touch(2, TouchPhase::Began, {900, 400});
    touch(2, TouchPhase::Moved, {930, 380});
    EXPECT_FLOAT_EQ(cam->x, 3);
    // The finger went up from 400 to 380; screen y grows downwards, so this is a positive 20 / 10.
    EXPECT_FLOAT_EQ(cam->y, 2);
    const float look = cam->m_LookAngle;
    r.frames(10);
    EXPECT_FLOAT_EQ(cam->x, 3);
    // x is applied once a frame, so ten frames without a new touch event add ten times 3 *
    // m_TurnSpeed.
    EXPECT_NEAR(cam->m_LookAngle, look + 10 * 3 * cam->m_TurnSpeed, 1e-3f) << "keeps turning";
    // Lifted: the turn stops.
    touch(2, TouchPhase::Ended, {930, 380});
    EXPECT_FLOAT_EQ(cam->x, 0);
}

// A dense phone screen: the same share of the screen dragged turns as far as on a 720-high one.
TEST_F(OrbitRig, AFingersTurnFollowsTheShareOfTheScreenDragged) {
    cam->Mobile = true;
    r.input->setScreenSize({2532, 1170});
    const float k = 1170.f / 720;
    touch(2, TouchPhase::Began, Vec2(900, 400) * k);
    // k is 1.625, so the 30 pixel drag becomes 48.75 here; as a share of the height that is 30 of
    // 720 again, and x comes out at 3 as before.
    touch(2, TouchPhase::Moved, Vec2(930, 380) * k);
    EXPECT_NEAR(cam->x, 3, 1e-4f);
    EXPECT_NEAR(cam->y, 2, 1e-4f);
    touch(2, TouchPhase::Ended, Vec2(930, 380) * k);
}

TEST_F(OrbitRig, ATouchOverAControlIsIgnoredButLiftingTheTurningFingerThereStopsTheTurn) {
    cam->Mobile = true;
    const Vec2 pause = r.obj("Canvas/Info").getComponent<RectTransform>()->screenRect()->center();
    // A drag that starts on the pause button does not turn.
    touch(1, TouchPhase::Began, pause);
    touch(1, TouchPhase::Moved, pause + Vec2(2, 2));
    EXPECT_FLOAT_EQ(cam->x, 0);
    touch(1, TouchPhase::Ended, pause + Vec2(2, 2));
    // A turning finger that slides onto a control and lifts there stops the turn.
    touch(2, TouchPhase::Began, {900, 500});
    touch(2, TouchPhase::Moved, {960, 500});
    EXPECT_FLOAT_EQ(cam->x, 6);
    touch(2, TouchPhase::Moved, pause);
    EXPECT_FLOAT_EQ(cam->x, 6) << "over a control: ignored, the turn goes on";
    // The end of the touch has to count even over a control, otherwise x would stay at 6 and the
    // camera would go on turning with no finger down.
    touch(2, TouchPhase::Ended, pause);
    EXPECT_FLOAT_EQ(cam->x, 0);
    EXPECT_FLOAT_EQ(cam->y, 0);
}

TEST_F(OrbitRig, OnTheDesktopTheMiddleButtonTheLeftDragAndTheKeysTurn) {
    cam->Mobile = false;
    r.input->injectMouseMove({900, 400});
    r.frames(1);
    r.input->injectMouseMove({920, 400});
    r.frames(1);
    EXPECT_FLOAT_EQ(cam->x, 0) << "a mouse that only moves turns nothing";
    r.input->injectMiddleButton(true);
    r.input->injectMouseMove({950, 390});
    r.frames(1);
    // The mouse is read pixel for pixel, without the tenth used for fingers: 920 to 950 gives 30,
    // 400 to 390 gives 10.
    EXPECT_FLOAT_EQ(cam->x, 30);
    EXPECT_FLOAT_EQ(cam->y, 10);
    r.input->injectMiddleButton(false);
    r.frames(1);
    EXPECT_FLOAT_EQ(cam->x, 0);
    // The left button dragged from open ground turns; pressed on a control it does not.
    r.input->injectMouseButton(true, {950, 390});
    r.frames(1);
    r.input->injectMouseMove({970, 390});
    r.frames(1);
    EXPECT_FLOAT_EQ(cam->x, 20);
    r.input->injectMouseButton(false, {970, 390});
    r.frames(1);
    const Vec2 help = r.obj("Canvas/Info").getComponent<RectTransform>()->screenRect()->center();
    r.input->injectMouseButton(true, help);
    r.frames(1);
    r.input->injectMouseMove(help + Vec2(-40, 0));
    r.frames(1);
    EXPECT_FLOAT_EQ(cam->x, 0);
    r.input->injectMouseButton(false, help);
    r.frames(1);
    // Keys
    EXPECT_FLOAT_EQ(r.world->timeScale(), 1.f);
    r.input->injectKey(Key::D, true);
    const float look = cam->m_LookAngle;
    r.seconds(1);
    // keyTurnRate is a rate per second, while x is applied per frame, so holding D for one second
    // adds about keyTurnRate * m_TurnSpeed.
    EXPECT_NEAR(cam->m_LookAngle - look, cam->keyTurnRate * cam->m_TurnSpeed, 3.f);
    r.input->injectKey(Key::D, false);
    r.input->injectKey(Key::Left, true);
    r.frames(1);
    EXPECT_LT(cam->x, 0);
}

TEST_F(OrbitRig, FocusTakesNoInputAndTurnsTowardsTheFocusTarget) {
    cam->Mobile = true;
    Object& spot = r.world->createObject("Spot");
    // Straight along +z from the camera, so the heading to reach is 0.
    spot.transform().setPosition(cam->transform().position() + Vec3(0, 0, 10));
    cam->focus = true;
    cam->focusTarget = &spot;
    touch(1, TouchPhase::Began, {900, 400});
    touch(1, TouchPhase::Moved, {990, 400});
    EXPECT_FLOAT_EQ(cam->x, 0) << "focus reads no finger";
    r.seconds(3);
    EXPECT_LT(angleDiff(yawOf(cam->transform()), 0.f), 2.f);
    EXPECT_LT(angleDiff(yawOf(r.obj("Father").transform()), 0.f), 2.f);
}

TEST_F(OrbitRig, TheCameraIsPulledInWhenAWallStandsBehindTheFather) {
    Transform& camT = r.obj("CameraRig/Pivot/Camera").transform();
    const float rest = glm::length(cam->restPosition());
    r.frames(2);
    // The camera hangs under Pivot, so the length of its local position is the length of the boom.
    EXPECT_NEAR(glm::length(camT.localPosition()), rest, 1e-3f) << "nothing in the way";
    // A wall 2 m behind the father.
    Transform& father = r.obj("Father").transform();
    Object& wall = r.world->createObject("Wall");
    wall.transform().setPosition(father.position() - father.forward() * 2.f + Vec3(0, 1.5f, 0));
    wall.transform().setRotation(father.rotation());
    wall.transform().setLocalScale({8, 4, 0.2f});
    wall.addComponent<BoxCollider>();
    r.frames(2);
    const Vec3 pivot = r.obj("CameraRig/Pivot").transform().position();
    const float dist = glm::distance(camT.position(), pivot);
    EXPECT_LT(dist, 2.f);
    // Still on the father's side of the wall.
    EXPECT_GT(glm::dot(camT.position() - wall.transform().position(), father.forward()), 0);
}

namespace {
// A box in the father's frame: centre (right, up, behind him) and size (across, high, deep).
struct Box {
    Vec3 at, size;
    bool trigger = false;
};
// One situation to try. minFromHead also decides whether the view is checked: below 1, as with the
// 0.2 under the low ceiling, the camera may be too close to frame him, so that check is left out.
struct Spot {
    const char* name;
    std::vector<Box> boxes;
    bool tiltUp = false;    // the player tilts the camera as high as it goes
    float minFromHead = 1;  // nearer than this his head fills the view
};
}  // namespace

TEST_F(OrbitRig, TheCameraStaysOutOfWallsSlabsAndHisHead) {
    // A wall centred 0.7 behind him and 0.2 deep has its near face at 0.6; the slab at 3.1 has its
    // underside at 3.0. The trigger volume must not shorten the boom, so that case asks for a
    // distance of at least 4.
    const Spot spots[] = {
        {"back to an outside wall", {{{0, 1.5f, 0.7f}, {8, 4, 0.2f}}}},
        {"beside an outside wall, the boom along it", {{{0.55f, 1.5f, 3}, {0.2f, 4, 10}}}},
        {"in a corner facing the wall", {{{0, 1.5f, 0.8f}, {8, 4, 0.2f}}, {{0, 1.5f, -0.6f}, {8, 4, 0.2f}}, {{0.7f, 1.5f, 0}, {0.2f, 4, 8}}}},
        {"under the first floor's slab, looking up", {{{0, 3.1f, 0}, {16, 0.2f, 16}}}, true},
        {"a wall behind and a low ceiling", {{{0, 1.5f, 0.7f}, {8, 4, 0.2f}}, {{0, 2.4f, 0}, {8, 0.2f, 8}}}, false, 0.2f},
        {"inside a level's trigger volume", {{{0, 1.5f, 2}, {10, 6, 10}, true}}, false, 4},
    };
    PhysicsWorld* pw = PhysicsWorld::of(*r.world);
    ASSERT_NE(pw, nullptr);
    Object& fatherObj = r.obj("Father");
    Transform& father = fatherObj.transform();
    Transform& camT = r.obj("CameraRig/Pivot/Camera").transform();
    Transform& pivot = r.obj("CameraRig/Pivot").transform();
    // His own colliders do not count as obstacles: the ray below starts at the pivot and may cross
    // them.
    auto isHim = [&](const Collider* c) { return c->object().transform().isChildOf(father); };
    cam->Mobile = true;
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.name);
        std::vector<Object*> made;
        for (const Box& b : s.boxes) {
            Object& o = r.world->createObject("Box");
            o.transform().setPosition(father.position() + father.right() * b.at.x + Vec3(0, b.at.y, 0) - father.forward() * b.at.z);
            o.transform().setRotation(father.rotation());
            o.transform().setLocalScale(b.size);
            o.addComponent<BoxCollider>()->setIsTrigger(b.trigger);
            made.push_back(&o);
        }
        // One frame at -100 takes the tilt to m_TiltMax. y then goes back to 0, and the camera
        // gets a second to settle before it is measured.
        cam->y = s.tiltUp ? -100.f : 0.f;
        r.frames(1);
        cam->y = 0;
        r.seconds(1);
        // The queries below run between frames, so the colliders are first brought in line with
        // the current transforms.
        pw->syncTransforms();
        const Vec3 at = camT.position(), head = pivot.position();
        for (const Collider* c : pw->overlapSphere(at, 0.12f, kAllLayers))
            EXPECT_TRUE(isHim(c)) << "the lens is inside " << c->object().name();
        // All hits on the way are looked at, since the nearest may be his own collider with a wall
        // beyond it.
        for (const RaycastHit& h : pw->raycastAll(head, glm::normalize(at - head), glm::distance(at, head)))
            EXPECT_TRUE(isHim(h.collider)) << "he is hidden by " << h.collider->object().name();
        EXPECT_GE(glm::distance(at, head), s.minFromHead - 1e-3f);
        if (s.minFromHead >= 1) {
            EXPECT_GT(glm::dot(camT.forward(), glm::normalize(head - Vec3(0, 0.5f, 0) - at)), 0.8f) << "he is in view";
        }
        // The next spot needs a clean start: boxes gone, tilt level, and two seconds for the boom
        // to ease back out. Without them it would begin with the camera still pulled in.
        for (Object* o : made) r.world->destroy(*o);
        cam->m_TiltAngle = 0;
        r.seconds(2);
    }
}

TEST_F(OrbitRig, TheCameraEasesBackOutWhenTheWayClears) {
    Transform& camT = r.obj("CameraRig/Pivot/Camera").transform();
    const float rest = glm::length(cam->restPosition());
    Transform& father = r.obj("Father").transform();
    Object& wall = r.world->createObject("Wall");
    wall.transform().setPosition(father.position() - father.forward() * 0.7f + Vec3(0, 1.5f, 0));
    wall.transform().setRotation(father.rotation());
    wall.transform().setLocalScale({8, 4, 0.2f});
    wall.addComponent<BoxCollider>();
    // Pulling in may not be eased like the way back: until it is done, the wall stands between the
    // camera and the father.
    r.frames(2);
    EXPECT_LT(glm::length(camT.localPosition()), 2.f) << "in at once";
    r.world->destroy(wall);
    r.frames(2);
    const float soon = glm::length(camT.localPosition());
    EXPECT_LT(soon, rest - 1.f) << "no jump back out";
    r.seconds(2);
    EXPECT_NEAR(glm::length(camT.localPosition()), rest, 0.05f);
}

TEST_F(OrbitRig, LockCursorLocksAfterEachReleaseAndFreesWhenTheRigGoes) {
    cam->Mobile = false;
    EXPECT_FALSE(r.input->cursorLocked()) << "off in the scene";
    cam->m_LockCursor = true;
    r.input->injectMouseButton(true, {900, 600});
    r.frames(1);
    r.input->injectMouseButton(false, {900, 600});
    r.frames(1);
    EXPECT_TRUE(r.input->cursorLocked());
    // No frame is run before the check, so switching the rig off must free the cursor by itself
    // and not wait for an update.
    r.obj("CameraRig").setActive(false);
    EXPECT_FALSE(r.input->cursorLocked());
}
