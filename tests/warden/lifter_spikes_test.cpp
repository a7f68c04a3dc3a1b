// The tow lifter's zones and lift button, and the road spikes, on the rig scene. Contacts are
// delivered by calling the enter and leave hooks, as the physics step would.
#include <gtest/gtest.h>

#include "platform/anim/animator.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "warden/lifter_conditioner.hpp"
#include "warden_rig.hpp"

using warden_test::Rig;
using namespace ds;

namespace {

struct Tow : Rig {
    Tow() : Rig(5) {}
    LifterConditioner& lifter() { return *obj("Lifter").getComponent<LifterConditioner>(); }
    Collider& zone(const char* path) { return *obj(path).getComponent<Collider>(); }
    bool on(const char* path) { return obj(path).activeSelf(); }
    bool flag(const char* f) { return obj("Lifter/Arm").getComponent<Animator>()->getBool(f); }
    Transform* parentOf(const char* path) { return obj(path).transform().parent(); }
    void enterAndPress(const char* path) {
        lifter().onTriggerEnter(zone(path));
        EXPECT_TRUE(on("Hud/LiftBtn")) << path;
        lifter().LiftBtnF();
        EXPECT_FALSE(on("Hud/LiftBtn")) << path;
        EXPECT_FALSE(on(path)) << path;  // a used zone goes
    }
};

}  // namespace

TEST(WardenLifter, TwoCarsPickedUpAndDroppedInOrderWinTheLevel) {
    Tow t;
    const Vec3 car1At = t.obj("Tow/ParkCar1").transform().position();
    t.enterAndPress("Tow/Car1Stop");
    EXPECT_EQ(t.obj("Lifter").transform().position(), t.obj("Tow/Car1Stop/LiftPose").transform().position());
    EXPECT_NEAR(t.obj("Lifter").transform().eulerAngles().y, 180, 0.01);
    EXPECT_EQ(t.obj("Lifter/Arm/ParkCar1").transform().position(), car1At);  // taken up where it stood
    EXPECT_TRUE(t.flag("Up"));
    EXPECT_FALSE(t.flag("Down"));
    EXPECT_TRUE(t.on("Tow/Drop1"));
    EXPECT_EQ(t.text("Hud/MissionPanel/MissionBrief"), "Now Place the car at right Position!!");

    // The car rides on the arm to the drop-off.
    t.obj("Lifter").transform().setPosition({130, 0, 3});
    const Vec3 carried = t.obj("Lifter/Arm/ParkCar1").transform().position();
    t.enterAndPress("Tow/Drop1/next1");
    EXPECT_TRUE(t.flag("Down"));
    EXPECT_FALSE(t.flag("Up"));
    EXPECT_EQ(t.text("Hud/MissionPanel/MissionBrief"), "Pick Up Next Car Now!!");
    t.seconds(2.4f);
    EXPECT_FALSE(t.on("Tow/Pick2"));
    t.seconds(0.2f);
    EXPECT_EQ(t.obj("ParkCar1").transform().parent(), nullptr);  // released where it was put down
    EXPECT_EQ(t.obj("ParkCar1").transform().position(), carried);
    EXPECT_TRUE(t.on("Tow/Pick2"));

    t.enterAndPress("Tow/Pick2/Car2Stop");
    EXPECT_NO_THROW(t.obj("Lifter/Arm/ParkCar2"));
    EXPECT_TRUE(t.on("Tow/Drop2"));
    t.enterAndPress("Tow/Drop2/next2");
    EXPECT_EQ(t.text("Hud/MissionPanel/MissionBrief"), "Good Job!!");
    // From the last press to the win: 2.5 s to the release, 3 s more to the win.
    t.seconds(5.4f);
    EXPECT_FALSE(t.on("Hud/WinPanel"));
    EXPECT_EQ(t.obj("ParkCar2").transform().parent(), nullptr);
    t.seconds(0.2f);
    EXPECT_TRUE(t.on("Hud/WinPanel"));
    EXPECT_TRUE(t.gm->Areest);
    t.seconds(3);
    EXPECT_EQ(t.store->getInt("Cash"), 600);  // the level reward, paid once
}

TEST(WardenLifter, APressWithNoLifterZoneRemovesThatVolumeAndHidesTheButton) {
    Tow t;
    t.lifter().onTriggerEnter(t.zone("Tow/Car1Stop"));
    t.lifter().onTriggerEnter(t.zone("Tow/Fence"));  // still inside the pick-up
    EXPECT_TRUE(t.on("Hud/LiftBtn"));
    t.lifter().LiftBtnF();
    EXPECT_FALSE(t.on("Hud/LiftBtn"));
    EXPECT_FALSE(t.on("Tow/Fence"));
    EXPECT_TRUE(t.on("Tow/Car1Stop"));
    EXPECT_EQ(t.parentOf("Tow/ParkCar1"), &t.obj("Tow").transform());

    // Leaving a zone hides the button but keeps the volume; entering it again offers the lift.
    t.lifter().onTriggerEnter(t.zone("Tow/Car1Stop"));
    t.lifter().onTriggerExit(t.zone("Tow/Car1Stop"));
    EXPECT_FALSE(t.on("Hud/LiftBtn"));
    EXPECT_EQ(t.lifter().col.get(), &t.zone("Tow/Car1Stop"));
}

TEST(WardenLifter, AVolumeEnteredRightAfterADropOffDoesNotKeepTheCarOnTheArm) {
    // Driving on into another volume within the 2.5 s used to leave car 1 on the arm for good and
    // the second pick-up hidden: the level could not be won any more.
    Tow t;
    t.enterAndPress("Tow/Car1Stop");
    t.enterAndPress("Tow/Drop1/next1");
    t.lifter().onTriggerEnter(t.zone("Tow/Fence"));
    t.seconds(2.6f);
    EXPECT_EQ(t.obj("ParkCar1").transform().parent(), nullptr);
    EXPECT_TRUE(t.on("Tow/Pick2"));
    EXPECT_EQ(t.lifter().col.get(), &t.zone("Tow/Fence"));
}

TEST(WardenLifter, WaterFailsAtOnceAndNeverOffersTheLift) {
    Tow t;
    auto& water = t.world->createObject("Water");
    auto* v = water.addComponent<BoxCollider>();
    v->setIsTrigger(true);
    t.lifter().onTriggerEnter(*v);
    EXPECT_TRUE(t.on("Hud/FailPanel"));
    EXPECT_FALSE(t.on("Hud/LiftBtn"));
    // A press with nothing to lift there only hides the button again.
    t.obj("Hud/LiftBtn").setActive(true);
    t.lifter().LiftBtnF();
    EXPECT_FALSE(t.on("Hud/LiftBtn"));
    EXPECT_EQ(t.parentOf("Tow/ParkCar1"), &t.obj("Tow").transform());
}

namespace {

struct Road : Rig {
    Road() : Rig(7) {
        gm->AIOYE->setActive(true);
        for (const char* car : {"CarAI1", "CarAI2", "CriminalAi"}) obj((std::string("Mission/AIOYE/") + car).c_str()).addComponent<BoxCollider>();
        strip().PushBtn();
        frames(1);
    }
    spikess& strip() { return *obj("Road/Spikes").getComponent<spikess>(); }
    Collider& stripCollider() { return *obj("Road/Spikes").getComponent<Collider>(); }
    void drive(const char* car) {
        strip().onTriggerEnter(*obj((std::string("Mission/AIOYE/") + car).c_str()).getComponent<Collider>());
    }
    bool kinematic(const char* car) {
        return obj((std::string("Mission/AIOYE/") + car).c_str()).getComponent<Rigidbody>()->isKinematic();
    }
    bool on(const char* path) { return obj(path).activeSelf(); }
};

}  // namespace

TEST(WardenSpikes, TheButtonLaysTheStripAndTheCriminalIsCaught) {
    Road r;
    EXPECT_TRUE(r.on("Road/Spikes"));
    r.drive("CriminalAi");
    EXPECT_TRUE(r.kinematic("CriminalAi"));
    EXPECT_TRUE(r.kinematic("CarAI1"));
    EXPECT_TRUE(r.kinematic("CarAI2"));
    EXPECT_FALSE(r.stripCollider().enabled());
    r.seconds(1.9f);
    EXPECT_FALSE(r.on("Hud/TaskComplete"));
    r.seconds(0.2f);
    EXPECT_TRUE(r.on("Hud/TaskComplete"));
    r.drive("CarAI2");  // only one car is ever caught
    EXPECT_FALSE(r.on("Hud/FailPanel"));
}

TEST(WardenSpikes, AnInnocentCarFirstFailsEvenWithTheCriminalRightBehind) {
    Road r;
    r.drive("CarAI1");
    r.drive("CriminalAi");
    EXPECT_TRUE(r.on("Hud/FailPanel"));
    EXPECT_FALSE(r.on("Mission/AIOYE"));
    EXPECT_TRUE(r.kinematic("CarAI1"));
    EXPECT_FALSE(r.kinematic("CriminalAi"));
    EXPECT_FALSE(r.stripCollider().enabled());
    r.seconds(2.5f);
    EXPECT_FALSE(r.on("Hud/TaskComplete"));
}

TEST(WardenSpikes, OtherBodiesDriveOver) {
    Road r;
    auto& police = r.world->createObject("PoliceCar");
    police.addComponent<Rigidbody>();
    r.strip().onTriggerEnter(*police.addComponent<BoxCollider>());
    EXPECT_TRUE(r.stripCollider().enabled());
    EXPECT_FALSE(r.on("Hud/FailPanel"));
}

TEST(WardenSpikes, ACarWithoutABodyAmongTheOthersDoesNotLeaveTheStripArmed) {
    // Stopping the other cars used to throw at a child without a body, before the strip's
    // collider went off: a second car could then still fail a level already won.
    Road r;
    r.world->destroy(*r.obj("Mission/AIOYE/CarAI1").getComponent<Rigidbody>());
    r.frames(1);
    r.drive("CriminalAi");
    EXPECT_FALSE(r.stripCollider().enabled());
    EXPECT_TRUE(r.kinematic("CarAI2"));
    r.drive("CarAI2");
    r.seconds(2.1f);
    EXPECT_TRUE(r.on("Hud/TaskComplete"));
    EXPECT_FALSE(r.on("Hud/FailPanel"));
}
