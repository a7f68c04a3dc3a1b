// Vehicles: the player's car and its control switch, the kinds, AI drivers on routes and the
// chase camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/ai_driver.hpp"
#include "platform/vehicle/car_controller.hpp"
#include "platform/vehicle/camera_framing.hpp"
#include "platform/vehicle/driving_camera.hpp"

using namespace ds;

namespace {

// Drives cars, AI drivers and chase cameras in small simulated worlds and checks where they end
// up. Each test builds a world with input and physics over flat ground, sets up its bodies, then
// steps time forward and compares positions, speeds and headings with limits. Keys, pedals and pad
// axes are set once and stay held while frames run, so a test must release them itself. Most
// limits are loose because the motion comes from the physics, while placements that are computed
// directly are checked closely.
struct Road {
    World w;
    // The initialisers of both references use w, so w has to stay declared above them; members are
    // built in the order they are declared.
    Input& input = w.addSystem(std::make_unique<Input>());
    PhysicsWorld& physics = w.addSystem(std::make_unique<PhysicsWorld>());
    Road() {
        Object& g = w.createObject("Ground");
        // The box is 1 m thick and centred at -0.5, which puts the ground's surface at y = 0.
        // Heights in the tests count from there.
        g.transform().setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>()->setSize({400, 1, 400});
    }
    Object& body(const char* name, Vec3 at, Vec3 size, float mass) {
        Object& o = w.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>()->setSize(size);
        auto* rb = o.addComponent<Rigidbody>();
        rb->setMass(mass);
        // The centre of mass goes to the bottom face of the box, for example 0.3 m below the
        // middle of a 0.6 m high car, so bodies resist tipping over in turns.
        rb->setCenterOfMass({0, -size.y * 0.5f, 0});
        return o;
    }
    // Kind and motor force are set before any frame has run. The body starts with its underside at
    // 0.7 m, above the ground, so tests run some time first to let it settle.
    CarController& car(VehicleKind kind = VehicleKind::Car) {
        const bool bike = kind == VehicleKind::Bike;
        Object& o = body("Car", {0, 1, 0}, bike ? Vec3(0.5f, 0.6f, 2) : Vec3(1.8f, 0.6f, 4), bike ? 200.f : 1000.f);
        auto* c = o.addComponent<CarController>();
        c->kind = kind;
        if (bike) c->maxMotorForce = 1200;
        return *c;
    }
    // Steps in fixed frames of 0.02 s and rounds to the nearest count, so 0.2 s gives 10 frames
    // even if the float product lands just under 10. Anything below half a frame runs none.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s * 50)); ++i) w.runFrame(0.02f);
    }
};

// Degrees from +Z, positive towards +X: facing +Z gives 0 and facing +X gives 90, so a right turn
// from the start raises it. It wraps at 180.
float heading(const Transform& t) { return glm::degrees(std::atan2(t.forward().x, t.forward().z)); }

}  // namespace

TEST(VehicleCar, AnswersKeysAndPedalsOnlyWhileThePlayerHasControl) {
    Road r;
    CarController& car = r.car();
    r.seconds(1);  // settles on its springs
    ASSERT_TRUE(car.ready());
    EXPECT_EQ(car.wheelCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(car.wheelOnGround(i));
    const Vec3 parked = car.transform().position();

    // Keys, pedal and steering are all applied while control is off and are left held, so the
    // second half can show that they take effect without being pressed again.
    car.playerControl = false;
    r.input.injectKey(Key::Up, true);
    r.input.injectKey(Key::Right, true);
    car.GasDown();
    car.setSteer(1);
    r.seconds(2);
    EXPECT_LT(glm::distance(car.transform().position(), parked), 0.05f);
    EXPECT_EQ(car.throttleApplied(), 0.f);
    EXPECT_EQ(car.steerAngle(), 0.f);

    // Control back: the held key and pedal drive it forwards (+Z) and the steering turns it right.
    car.playerControl = true;
    r.seconds(2);
    EXPECT_GT(car.speed(), 5.f);
    EXPECT_GT(car.transform().position().z, parked.z + 4.f);
    EXPECT_GT(heading(car.transform()), 10.f);
    // An up.y of 0.9 allows a tilt of about 25 degrees, enough for body roll in the turn but not
    // for a car on its side.
    EXPECT_GT(car.transform().up().y, 0.9f) << "on its wheels";

    // Off again while moving: nothing drives it and it rolls to a stop.
    r.input.injectKey(Key::Right, false);
    // Only the steering is released. The Up key and the gas pedal are still down, so the car can
    // roll to a stop only if losing control cuts them off.
    car.setSteer(0);
    car.playerControl = false;
    r.seconds(12);
    EXPECT_LT(std::abs(car.speed()), 0.3f);
}

TEST(VehicleCar, TheBrakePedalStopsThenReverses) {
    Road r;
    CarController& car = r.car();
    r.seconds(0.5f);
    car.GasDown();
    r.seconds(2);
    car.GasUp();
    const float z = car.transform().position().z;
    ASSERT_GT(car.speed(), 5.f);
    car.BrakeDown();
    r.seconds(0.2f);
    // Checked after 10 frames, while the car still rolls forwards. Later the same held pedal
    // drives it backwards, which is the case the speed below zero covers.
    EXPECT_TRUE(car.braking());
    r.seconds(4);
    EXPECT_LT(car.speed(), -0.5f) << "backing up";
    // Bounds the whole stop: braking from over 5 m/s must not carry the car 20 m past the point
    // where the pedal went down.
    EXPECT_LT(car.transform().position().z, z + 20.f);
    car.BrakeUp();
}

TEST(VehicleCar, ABikeStaysUprightAndLeansIntoTurnsAndALifterRaisesItsArm) {
    Road r;
    CarController& bike = r.car(VehicleKind::Bike);
    Object& rider = r.w.createObject("Rider", &bike.transform());
    bike.leanObject = &rider;
    r.seconds(0.5f);
    EXPECT_EQ(bike.wheelCount(), 2);
    bike.GasDown();
    bike.RightDown();
    r.seconds(3);
    // The bike's own body stays within about 8 degrees of upright; the lean is looked for on the
    // rider, its child object, instead.
    EXPECT_GT(bike.transform().up().y, 0.99f);
    // The absolute value is taken because three seconds of turning may carry the heading past 180,
    // where it becomes negative.
    EXPECT_GT(std::abs(heading(bike.transform())), 20.f);
    EXPECT_LT(rider.transform().right().y, -0.05f) << "its right side dips into the right turn";
    EXPECT_GT(glm::dot(rider.transform().up(), bike.transform().right()), 0.05f);

    Road r2;
    CarController& lifter = r2.car(VehicleKind::TowLifter);
    Object& arm = r2.w.createObject("Arm", &lifter.transform());
    arm.transform().setLocalPosition({0, 0.5f, -2});
    lifter.liftArm = &arm;
    lifter.LiftUp();
    r2.seconds(1);
    EXPECT_NEAR(arm.transform().localPosition().y, 0.5f + 0.6f, 0.05f) << "half way at 0.6 m/s";
    r2.seconds(2);
    // Three seconds at 0.6 m/s would be 1.8 m, so this shows the arm stopping at the end of its
    // 1.2 m travel. Lowering takes 2 s, and the 3 s below leave time to spare.
    EXPECT_NEAR(arm.transform().localPosition().y, 0.5f + 1.2f, 1e-4f);
    EXPECT_EQ(lifter.liftPosition(), 1.f);
    lifter.LiftDown();
    r2.seconds(3);
    EXPECT_NEAR(arm.transform().localPosition().y, 0.5f, 1e-4f);
}

TEST(VehicleAI, ACarDrivesItsRouteAndStopsAtTheEnd) {
    Road r;
    Object& car = r.body("CarAI", {0, 0.6f, 0}, {1.8f, 1.2f, 4}, 1000);
    auto* ai = car.addComponent<AIDriver>();
    // Straight ahead, then a right-angle turn to the right and another to the left, so the driver
    // has to steer both ways.
    const Vec3 points[] = {{0, 0, 30}, {30, 0, 30}, {30, 0, 60}};
    for (int i = 0; i < 3; ++i) {
        Object& p = r.w.createObject("Point" + std::to_string(i));
        p.transform().setPosition(points[i]);
        ai->route.emplace_back(&p);
    }
    int reached = 0;
    // One frame at a time for at most 2000 frames, or 40 s, so a driver that gets stuck fails the
    // test instead of hanging it. The way-point is read after each frame, including the one that
    // arrives.
    for (int i = 0; i < 50 * 40 && !ai->arrived(); ++i) {
        r.seconds(0.02f);
        reached = std::max(reached, ai->currentWaypoint());
    }
    ASSERT_TRUE(ai->arrived());
    // The index ends one past the last way-point: the three points are 0 to 2, and 3 means all are
    // behind it.
    EXPECT_EQ(reached, 3);
    // Arriving comes before standing still, so the car gets time to brake before its speed is
    // checked.
    r.seconds(3);
    const Vec3 p = car.transform().position();
    EXPECT_LT(glm::distance(Vec2(p.x, p.z), Vec2(30, 60)), 8.f) << "stopped near the last way-point";
    EXPECT_LT(glm::length(car.getComponent<Rigidbody>()->velocity()), 0.2f);
}

TEST(VehicleAI, AKinematicBodyIsLeftWhereItIsAndDrivesOnWhenReleased) {
    Road r;
    Object& car = r.body("CarAI", {0, 0.6f, 0}, {1.8f, 1.2f, 4}, 1000);
    auto* rb = car.getComponent<Rigidbody>();
    auto* ai = car.addComponent<AIDriver>();
    Object& end = r.w.createObject("End");
    end.transform().setPosition({0, 0, 80});
    ai->route.emplace_back(&end);
    r.seconds(3);
    ASSERT_GT(car.transform().position().z, 5.f);
    rb->setIsKinematic(true);  // the spikes stop it dead
    const Vec3 stopped = car.transform().position();
    r.seconds(3);
    // Exact equality is meant: neither the physics nor the driver may move the body at all while
    // it is kinematic.
    EXPECT_EQ(car.transform().position(), stopped);
    rb->setIsKinematic(false);
    r.seconds(15);
    EXPECT_TRUE(ai->arrived());
}

TEST(VehicleAI, AnEmptyRouteIsLoggedOnceAndTheCarStays) {
    Road r;
    Object& car = r.body("CarAI", {5, 0.6f, 5}, {1.8f, 1.2f, 4}, 1000);
    auto* ai = car.addComponent<AIDriver>();
    Object& gone = r.w.createObject("Gone");
    ai->route.emplace_back(&gone);
    // The route still holds one entry, but its object is destroyed, and that has to count as
    // having no way-points. The log is marked afterwards so that only lines from the driving
    // frames are counted.
    r.w.destroy(gone);
    log::mark();
    r.seconds(2);
    int lines = 0;
    for (const auto& l : log::linesSinceMark()) lines += l.find("CarAI: AIDriver has a route with no way-points") != std::string::npos;
    // The 2 s are 100 frames, so a message written each frame would show up as far more than one
    // line.
    EXPECT_EQ(lines, 1);
    EXPECT_LT(glm::distance(car.transform().position(), Vec3(5, 0.6f, 5)), 0.05f);
}

TEST(VehicleCamera, FollowsItsTargetFromBehindAndSwitchesTargets) {
    Road r;
    Object& a = r.w.createObject("A");
    Object& b = r.w.createObject("B");
    b.transform().setPosition({50, 0, 0});
    b.transform().setEulerAngles({0, 90, 0});  // faces +X
    Object& cam = r.w.createObject("Cam");
    auto* dc = cam.addComponent<DrivingCamera>();
    dc->target = &a;
    r.seconds(0.1f);
    // Five frames are enough to be exactly in place: the first target is taken up at once, while a
    // later switch glides.
    EXPECT_NEAR(cam.transform().position().z, -6.f, 1e-3f);
    EXPECT_NEAR(cam.transform().position().y, 2.5f, 1e-3f);
    EXPECT_GT(glm::dot(cam.transform().forward(), Vec3(0, 0, 1)), 0.9f);
    dc->SetTarget(&b);
    r.seconds(0.1f);
    EXPECT_LT(cam.transform().position().x, 40.f) << "glides, no jump";
    r.seconds(5);
    // B stands at x = 50 and faces +X, so 6 m behind it is x = 44.
    EXPECT_NEAR(cam.transform().position().x, 44.f, 0.1f) << "behind B, which faces +X";
    EXPECT_NEAR(cam.transform().position().z, 0.f, 0.1f);
}

TEST(VehicleCamera, PullsInFrontOfAWallBetweenItAndItsTargetAndEasesBackOut) {
    Road r;
    Object& warden = r.w.createObject("Warden");
    warden.addComponent<CapsuleCollider>();  // its own body never counts
    Object& cam = r.w.createObject("Cam");
    auto* dc = cam.addComponent<DrivingCamera>();
    dc->target = &warden;
    dc->distance = 6;
    dc->height = 1;
    r.seconds(0.5f);
    // With 6 m back and 1 m up this is about 6.08 m, and it serves as the length the camera has to
    // return to.
    const float free = glm::distance(cam.transform().position(), warden.transform().position());
    EXPECT_GT(free, 5.5f);

    // A wall 3 m behind the warden, across the camera's line.
    Object& wall = r.w.createObject("Wall");
    wall.transform().setPosition({0, 2, -3});
    wall.addComponent<BoxCollider>()->setSize({10, 4, 0.4f});
    // A car driving past closer in is not a wall.
    r.body("Passing", {0, 1, -1.5f}, {2, 1, 0.5f}, 1000);
    r.seconds(0.1f);
    // The wall is 0.4 m thick, so its face towards the warden is 2.8 m away, not 3.
    const float wallDistance = 3 - 0.2f;
    const float pulled = glm::distance(cam.transform().position(), warden.transform().position());
    EXPECT_LT(pulled, wallDistance) << "inside the wall's distance to the target";
    // The passing car's near side is 1.25 m from the warden, so a camera stopped by it would end
    // up closer than 1.5 m. Unlike the wall, it has a Rigidbody.
    EXPECT_GT(pulled, 1.5f) << "the passing car did not pull it in";

    wall.setActive(false);
    r.seconds(0.1f);
    const float easing = glm::distance(cam.transform().position(), warden.transform().position());
    EXPECT_LT(easing, free - 0.5f) << "it eases back, it does not jump";
    r.seconds(4);
    EXPECT_NEAR(glm::distance(cam.transform().position(), warden.transform().position()), free, 0.1f);
}

// Backing up fast towards the camera: the camera backs away with the target, never inside it.
TEST(VehicleCamera, ATargetBackingTowardsItNeverComesNearerThanMostOfItsDistance) {
    Road r;
    Object& car = r.w.createObject("Car");
    Object& cam = r.w.createObject("Cam");
    auto* dc = cam.addComponent<DrivingCamera>();
    dc->target = &car;
    dc->distance = 6;
    dc->height = 2;
    r.seconds(0.5f);
    float nearest = 100;
    for (int i = 0; i < 120; ++i) {
        // Moves 0.2 m before each frame, 24 m in all. That is four times the camera's distance, so
        // one that lagged behind would be run over.
        car.transform().setPosition(car.transform().position() - Vec3(0, 0, 12.f / 60));  // 12 m/s backwards
        r.seconds(1.f / 60);
        nearest = std::min(nearest, glm::distance(cam.transform().position(), car.transform().position() + Vec3(0, dc->lookHeight, 0)));
    }
    // The full distance is measured to the same raised look point as nearest; at least 80 % of it
    // must remain, less 1 cm for rounding.
    const float full = glm::length(Vec3(0, dc->height - dc->lookHeight, -dc->distance));
    EXPECT_GE(nearest, 0.8f * full - 0.01f);
    EXPECT_LT(cam.transform().position().z, car.transform().position().z) << "still behind it";
}

// A truck carries its own framing: further back and higher, aiming ahead of it. A wall pulls the
// camera in towards the truck, never past it to the point it aims at.
TEST(VehicleCamera, ATargetsFramingWinsAndAWallNeverPullsItInFrontOfTheTarget) {
    Road r;
    Object& truck = r.w.createObject("Truck");
    auto* f = truck.addComponent<CameraFraming>();
    f->distance = 12;
    f->height = 6;
    f->lookHeight = 2;
    f->lookAhead = 6;
    Object& cam = r.w.createObject("Cam");
    auto* dc = cam.addComponent<DrivingCamera>();
    dc->target = &truck;
    r.seconds(0.1f);
    EXPECT_NEAR(cam.transform().position().z, -12.f, 1e-3f);
    EXPECT_NEAR(cam.transform().position().y, 6.f, 1e-3f);
    const Vec3 toAim = glm::normalize(Vec3(0, 2, 6) - cam.transform().position());
    EXPECT_GT(glm::dot(cam.transform().forward(), toAim), 0.999f) << "aims 6 m ahead of the truck";

    Object& wall = r.w.createObject("Wall");
    // The wall reaches from the ground to 6 m. The line from the aim point to the camera crosses
    // it at about 4.2 m, so the view really is blocked.
    wall.transform().setPosition({0, 3, -4});
    wall.addComponent<BoxCollider>()->setSize({10, 6, 0.4f});
    r.seconds(0.1f);
    const Vec3 p = cam.transform().position();
    EXPECT_GT(p.z, -4.f) << "in front of the wall";
    EXPECT_LT(p.z, 0.f) << "still behind the truck";

    f->setEnabled(false);
    // The wall has to go too: at 4 m behind the truck it would keep the camera from its own 6 m.
    wall.setActive(false);
    r.seconds(5);
    EXPECT_NEAR(cam.transform().position().z, -6.f, 0.1f) << "switched off, the camera's own numbers";
}

TEST(VehicleCar, APadDrivesIt) {
    Road r;
    CarController& car = r.car();
    r.seconds(1);
    const Vec3 parked = car.transform().position();
    // The right trigger is the gas, the left stick steers (right here), the left trigger brakes.
    r.input.injectPadAxis(PadAxis::RightTrigger, 1);
    r.input.injectPadAxis(PadAxis::LeftX, 1);
    r.seconds(2);
    EXPECT_GT(car.speed(), 5.f);
    EXPECT_GT(car.transform().position().z, parked.z + 4.f);
    EXPECT_GT(heading(car.transform()), 10.f);
    r.input.injectPadAxis(PadAxis::RightTrigger, 0);
    r.input.injectPadAxis(PadAxis::LeftX, 0);
    r.input.injectPadAxis(PadAxis::LeftTrigger, 1);
    // No frame has run since the triggers changed, so this is still the speed reached under full
    // gas.
    const float before = car.speed();
    r.seconds(1);
    EXPECT_LT(car.speed(), before - 2.f);
    // The second half covers a car that has already stopped or begun to back up, since a held
    // brake also reverses.
    EXPECT_TRUE(car.braking() || car.speed() < 1.f);
}
