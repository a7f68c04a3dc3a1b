// The warden's mission steps and the vehicles' zones on the rig scene. Contacts are delivered by
// calling the zone classes' enter and leave hooks, as the physics step would.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/animator.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/ui/image.hpp"
#include "platform/vehicle/car_controller.hpp"
#include "platform/vehicle/driving_camera.hpp"
#include "warden/car_conditioner.hpp"
#include "warden/conditioner.hpp"
#include "warden_rig.hpp"

using warden_test::Rig;
using namespace ds;

namespace {

// Every test builds its own Missions for one level, so switches thrown, cash paid or zones entered
// in one scene cannot leak into the next. The accessors look objects up by path and dereference
// the result unchecked, so a path must name an object that carries the component asked for.
struct Missions : Rig {
    explicit Missions(int level) : Rig(level) {}

    // Reads the object's own switch and not that of its parents: a child can count as on while the
    // object above it is off. Tests that need a zone properly live must therefore switch its
    // parents on too.
    bool on(const char* path) { return obj(path).activeSelf(); }
    Collider& zone(const char* path) { return *obj(path).getComponent<Collider>(); }
    bool interacting() { return obj("Warden").getComponent<Animator>()->getBool("Interact"); }
    // The warden walks into a zone and presses the action button.
    void walkInAndPress(const char* path) {
        // The enter hook has to come first, because it is what shows the action button and gives
        // the press a zone to work on. Only the immediate half of a step has run when this
        // returns; callers advance the clock themselves to see the delayed half.
        gm->Pl_Conditioner->onTriggerEnter(zone(path));
        EXPECT_TRUE(on("Hud/Action")) << path;
        gm->ActionBtn_Fun();
        EXPECT_FALSE(on("Hud/Action")) << path;
    }
    // Often called after the step has already switched the zone off, as with Mission/SpeedCam, so
    // the lookup must find inactive objects as well.
    void walkOut(const char* path) { gm->Pl_Conditioner->onTriggerExit(zone(path)); }
    // The cutscene playing now: cutscene n switches Shots/Shot<n> on.
    int shot() {
        // Covers Shot0 to Shot17 and returns the lowest one that is on, or -1 when none is. If an
        // earlier cutscene were still on it would mask a later one, so a test must let the first
        // finish before it expects a higher number.
        for (int i = 0; i < 18; ++i)
            if (on(("Shots/Shot" + std::to_string(i)).c_str())) return i;
        return -1;
    }
    CarConditioner& car() { return *obj("Car").getComponent<CarConditioner>(); }
    BikeConditioner& bikeZones() { return *obj("Bike").getComponent<BikeConditioner>(); }
    TruckConditioner& truck() { return *obj("Truck").getComponent<TruckConditioner>(); }
    bool kinematic(const char* path) { return obj(path).getComponent<Rigidbody>()->isKinematic(); }
    bool marker(const char* path) { return obj(path).getComponent<NavIndicator>()->enabled(); }
    bool control(const char* path) { return obj(path).getComponent<CarController>()->playerControl; }
};

}  // namespace

TEST(WardenCarZones, TheStopPointHaltsTheCarAndShowsTheLevelsNextObjective) {
    struct Case {
        int level;
        const char* text;      // nullptr: the mission text stays as the level set it
        const char* waypoint;  // shown by the row, or nullptr
    };
    // Level 0 is left out because its stop point wins the level, which the next test covers. The
    // rows with nullptr are levels where the car is halted all the same but neither the text nor a
    // waypoint changes.
    const Case cases[] = {
        {1, "Place Cam in position!!", "Mission/DosraBack"},
        {2, "Fix The Signals Now!!", "Mission/SignalPoint"},
        {3, "Arrest the right person!!", "Mission/LastPoint_"},
        {7, "Get out of the car and take postion to spot the right person!!", "Mission/NextPoint"},
        {9, "Help the Injurd hurry!!", "Mission/LastOye"},
        {4, nullptr, nullptr},
        {5, nullptr, nullptr},
        {6, nullptr, nullptr},
        {8, nullptr, nullptr},
    };
    const char* waypoints[] = {"Mission/DosraBack", "Mission/SignalPoint", "Mission/LastPoint_", "Mission/NextPoint",
                               "Mission/LastOye"};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Missions m(c.level);
        m.obj("Car").setActive(true);
        // Control, the kinematic flag and the marker are all set to the opposite of what the stop
        // point should leave behind. Without this the checks below could pass on a car that the
        // zone never touched.
        m.obj("Car").getComponent<CarController>()->SetPlayerControl(true);
        m.obj("Car").getComponent<Rigidbody>()->setIsKinematic(true);
        m.obj("Car").getComponent<NavIndicator>()->setEnabled(true);
        m.frames(1);
        // Copied before the contact, since the rows without a text of their own compare the
        // mission panel with what the level had set.
        const std::string before = m.gm->task1;
        m.car().onTriggerEnter(m.zone("Mission/CarStop"));
        EXPECT_FALSE(m.control("Car"));
        EXPECT_FALSE(m.kinematic("Car"));
        EXPECT_TRUE(m.on("Hud/CarExit"));
        EXPECT_FALSE(m.on("Car/Camera"));  // the car's first child
        EXPECT_FALSE(m.marker("Car"));
        EXPECT_EQ(m.car().colObj.get(), &m.obj("Mission/CarStop"));
        EXPECT_EQ(m.text("Hud/MissionPanel/MissionBrief"), c.text ? c.text : before);
        // Every waypoint is checked in every row, so showing a wrong one fails too. On level 2 the
        // right side is true for Mission/SignalPoint alone and the other four must be off. With no
        // waypoint the && stops early, which matters because a std::string must not be compared
        // with a null pointer.
        for (const char* w : waypoints) EXPECT_EQ(m.on(w), c.waypoint && std::string(w) == c.waypoint) << w;
        EXPECT_TRUE(m.on("Mission/CarStop"));
        // The stop point is still on right after the contact and goes off within 0.3 s, so the
        // hiding is a delayed step and not part of the enter hook.
        m.seconds(0.3f);
        EXPECT_FALSE(m.on("Mission/CarStop"));  // reached once
        EXPECT_FALSE(m.gm->Areest);
    }
}

TEST(WardenCarZones, OnTheFirstLevelTheStopPointCompletesIt) {
    {
        Missions m(0);
        m.obj("Car").setActive(true);
        m.frames(1);
        // Two contacts in a row, with no frame between them, stand for two colliders of the same
        // car reaching the zone. The second must not start another reward.
        m.car().onTriggerEnter(m.zone("Mission/CarStop"));
        m.car().onTriggerEnter(m.zone("Mission/CarStop"));  // again, through a trigger on the car
        EXPECT_EQ(m.text("Hud/MissionPanel/MissionBrief"), "Good Job!!");
        EXPECT_TRUE(m.gm->Areest);
        m.seconds(1.5f);
        EXPECT_TRUE(m.on("Hud/WinPanel"));
        // The win panel is up after 1.5 s; the further wait gives any second payment time to reach
        // the store before the purse is read.
        m.seconds(3);
        EXPECT_EQ(m.store->getInt("Cash"), 600);  // paid once
    }
    {
        Missions m(0);  // by bike: the car is switched on for the reward
        m.frames(1);
        // An ASSERT, because the later check that the car is on proves something only if the car
        // began switched off.
        ASSERT_FALSE(m.on("Car"));
        m.bikeZones().onTriggerEnter(m.zone("Mission/CarStop"));
        m.bikeZones().onTriggerEnter(m.zone("Mission/CarStop"));
        EXPECT_EQ(m.text("Hud/MissionPanel/MissionBrief"), "Good Job!!");
        EXPECT_TRUE(m.on("Car"));
        EXPECT_TRUE(m.gm->Areest);
        m.seconds(1.5f);
        EXPECT_TRUE(m.on("Hud/WinPanel"));
        m.seconds(3);
        EXPECT_EQ(m.store->getInt("Cash"), 600);
    }
}

TEST(WardenBikeZones, TheStopPointFreezesTheBikeAndOffersTheGetOff) {
    struct Case {
        int level;
        const char* text;
        const char* waypoint;
    };
    const Case cases[] = {
        {2, "Fix The Signals Now!!", "Mission/SignalPoint"},
        {3, "Arrest the right person!!", "Mission/LastPoint_"},
        {7, "Take postion to spot the right person!!", "Mission/NextPoint"},
        {9, "Help the Injurd hurry!!", "Mission/LastOye"},
        {1, nullptr, nullptr},  // the bike has no row for the second level
        {4, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Missions m(c.level);
        m.obj("Bike").setActive(true);
        // The bike is left free to move so that the freeze shows. This is the reverse of the car,
        // whose body the same stop point makes non-kinematic.
        m.obj("Bike").getComponent<Rigidbody>()->setIsKinematic(false);
        m.obj("Bike").getComponent<NavIndicator>()->setEnabled(true);
        m.frames(1);
        const std::string before = m.gm->task1;
        m.bikeZones().onTriggerEnter(m.zone("Mission/CarStop"));
        EXPECT_TRUE(m.on("Hud/GetOff"));
        EXPECT_TRUE(m.kinematic("Bike"));
        EXPECT_FALSE(m.marker("Bike"));
        EXPECT_EQ(m.text("Hud/MissionPanel/MissionBrief"), c.text ? c.text : before);
        // Unlike the car's test, this looks at the row's own waypoint alone, and the rows without
        // one leave the waypoints unchecked.
        if (c.waypoint) {
            EXPECT_TRUE(m.on(c.waypoint));
        }
        EXPECT_EQ(m.bikeZones().ye.get(), &m.zone("Mission/CarStop"));
        m.seconds(0.5f);
        EXPECT_TRUE(m.on("Mission/CarStop"));  // the bike leaves the stop point to the get-off
        // Leaving a zone of another kind comes first, while the button is still up. In the
        // opposite order the button would already be hidden and this exit would prove nothing.
        m.bikeZones().onTriggerExit(m.zone("Mission/Lamp"));
        EXPECT_TRUE(m.on("Hud/GetOff"));  // only leaving a stop point hides it
        m.bikeZones().onTriggerExit(m.zone("Mission/CarStop"));
        EXPECT_FALSE(m.on("Hud/GetOff"));
    }
}

TEST(WardenVehicleZones, WaterFailsTheCarAndTheTruckButNotTheBike) {
    // All the contacts share one scene and one fail panel, so their order matters: each check
    // depends on the panel state the step before it left.
    Missions m(4);
    m.car().onTriggerEnter(m.zone("Mission/Water"));
    EXPECT_TRUE(m.on("Hud/FailPanel"));
    // Taken down by hand so that the truck has to raise the panel itself. After the truck it is
    // left up on purpose, so that the bike's contact can be seen to take it down.
    m.obj("Hud/FailPanel").setActive(false);
    m.truck().onTriggerEnter(m.zone("Mission/Water"));
    EXPECT_TRUE(m.on("Hud/FailPanel"));
    m.bikeZones().onTriggerEnter(m.zone("Mission/Water"));
    EXPECT_FALSE(m.on("Hud/FailPanel"));  // the bike only ever takes the panel down
    m.car().onTriggerEnter(m.zone("Mission/Lamp"));
    EXPECT_FALSE(m.on("Hud/FailPanel"));
}

TEST(WardenCarZones, ThreeHitsOnTheOffenderCompleteTheTaskAndLaterHitsOnlyCount) {
    Missions m(4);
    // The two objects are built alike except for their names, and only the hits on CarAI raise the
    // count.
    auto& offender = m.world->createObject("CarAI");
    auto* body = offender.addComponent<Rigidbody>();
    auto& traffic = m.world->createObject("TrafficCar");
    auto* other = traffic.addComponent<Rigidbody>();
    auto hit = [&](Rigidbody* b) {
        Collision c;
        // The hand-made contact carries both the body and the object that owns it, and the two
        // must agree, as they would in a contact reported by the physics step.
        c.rigidbody = b;
        c.object = &b->object();
        m.car().onCollisionEnter(c);
    };
    hit(other);  // other bodies do not count
    EXPECT_EQ(m.car().CountHits, 0);
    // Marked after the uncounted hit and before the first counted one, so the completion line is
    // looked for among the offender's hits only. It must appear exactly once.
    log::mark();
    hit(body);
    hit(body);
    EXPECT_EQ(m.text("Hud/Hits"), "2");
    EXPECT_FALSE(m.on("Hud/TaskComplete"));
    hit(body);
    EXPECT_EQ(m.text("Hud/Hits"), "3");
    EXPECT_TRUE(m.on("Hud/TaskComplete"));
    EXPECT_TRUE(body->isKinematic());
    const auto& lines = log::linesSinceMark();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Level compelete"), 1);
    // Hidden by hand so that a fourth hit which opened the panel again would be noticed.
    // Completion belongs to the count reaching 3: the hit that makes it 4 updates the number on
    // the HUD and does nothing more.
    m.obj("Hud/TaskComplete").setActive(false);
    hit(body);
    EXPECT_EQ(m.car().CountHits, 4);
    EXPECT_EQ(m.text("Hud/Hits"), "4");
    EXPECT_FALSE(m.on("Hud/TaskComplete"));
}

TEST(WardenTruckZones, EachWayPointPlaysItsShotOnceAndTheSecondWins) {
    Missions m(6);
    // The first way point, both shot cameras and a truck that is free to move are set up by hand,
    // so that each later switch to off or to kinematic is a visible change.
    m.obj("Mission/point1").setActive(true);
    m.obj("Truck").getComponent<Rigidbody>()->setIsKinematic(false);
    m.obj("Mission/aik/Cam").setActive(true);
    m.obj("Mission/du/Cam").setActive(true);
    m.truck().onTriggerEnter(m.zone("Mission/point1"));
    EXPECT_TRUE(m.on("Hud/FadePanel"));
    EXPECT_TRUE(m.on("Mission/aik"));
    EXPECT_FALSE(m.on("DriveCam"));
    EXPECT_TRUE(m.kinematic("Truck"));
    EXPECT_TRUE(m.on("Mission/point2"));
    EXPECT_FALSE(m.on("Mission/point1"));  // so it fires once
    // The waits run 0.05 s past the moment they aim at, so that a step due on a whole second has
    // surely run. Here the fade has lifted at about 1 s while the shot goes on.
    m.seconds(1.05f);
    EXPECT_FALSE(m.on("Hud/FadePanel"));
    EXPECT_TRUE(m.on("Mission/aik/Cam"));
    // Now 3.05 s after the contact: the shot is over, the driving camera is back and the truck can
    // move again. The first way point must not win the level.
    m.seconds(2.f);
    EXPECT_TRUE(m.on("DriveCam"));
    EXPECT_FALSE(m.kinematic("Truck"));
    EXPECT_FALSE(m.on("Mission/aik/Cam"));
    EXPECT_FALSE(m.on("Hud/WinPanel"));

    m.truck().onTriggerEnter(m.zone("Mission/point2"));
    EXPECT_TRUE(m.on("Mission/du"));
    EXPECT_FALSE(m.on("Mission/point2"));
    EXPECT_TRUE(m.kinematic("Truck"));
    // The same length as the first shot, taken in one go. The win panel is still off here and
    // comes up within the next second, so the win follows the shot and does not cut into it.
    m.seconds(3.05f);
    EXPECT_FALSE(m.on("Mission/du/Cam"));
    EXPECT_TRUE(m.on("DriveCam"));
    EXPECT_FALSE(m.on("Hud/WinPanel"));
    m.seconds(1.f);
    EXPECT_TRUE(m.on("Hud/WinPanel"));
    EXPECT_TRUE(m.gm->Areest);
}

// The steps must run in this order, because each one switches on the zone that the next one needs:
// the camera is picked up, put in the car, taken out again at the stop point and placed on the
// road. Each press has an immediate half and a half that follows about a second later, which is
// why 1.05 s passes after every press.
TEST(WardenMissions, TheSpeedCameraChainOfTheSecondLevel) {
    Missions m(1);
    m.obj("Car").setActive(true);
    m.frames(1);
    m.walkInAndPress("Mission/SpeedCam");
    EXPECT_TRUE(m.interacting());
    // The camera is not in hand yet: the press starts the animation, and the pick-up, the hiding
    // of the zone and the new task text belong to the delayed half.
    EXPECT_FALSE(m.on("Mission/InHand"));
    m.seconds(1.05f);
    EXPECT_TRUE(m.on("Mission/InHand"));
    EXPECT_FALSE(m.on("Mission/SpeedCam"));
    EXPECT_FALSE(m.interacting());
    EXPECT_TRUE(m.on("Mission/CarBack"));
    EXPECT_EQ(m.gm->task1, "Go out side and put camera in your car now !!");
    m.walkOut("Mission/SpeedCam");

    ASSERT_FALSE(m.on("Car/Camera"));  // the second level starts with the boot empty
    m.walkInAndPress("Mission/CarBack/PutCam");
    // The press itself moves the warden to the zone's exact position, so this is checked before
    // the clock runs.
    EXPECT_EQ(m.obj("Warden").transform().position(), m.obj("Mission/CarBack/PutCam").transform().position());
    EXPECT_TRUE(m.on("Car/Camera"));
    m.seconds(1.05f);
    EXPECT_FALSE(m.on("Mission/InHand"));
    EXPECT_FALSE(m.on("Mission/CarBack"));
    EXPECT_TRUE(m.on("Mission/PutCamHere"));
    EXPECT_EQ(m.gm->task1, "Go to highway in your car and place camera and catch speedy car !!");
    m.walkOut("Mission/CarBack/PutCam");

    // The car's contact links the two halves of the chain. On this level the stop point shows
    // Mission/DosraBack, the parent of the zone pressed next.
    m.car().onTriggerEnter(m.zone("Mission/CarStop"));
    EXPECT_TRUE(m.on("Mission/DosraBack"));
    m.walkInAndPress("Mission/DosraBack/dosra");
    m.seconds(1.05f);
    EXPECT_TRUE(m.on("Mission/InHand"));
    EXPECT_TRUE(m.on("Mission/lastpoint"));
    EXPECT_FALSE(m.on("Mission/DosraBack/dosra"));
    EXPECT_EQ(m.gm->task1, "place camera on road now !!");
    m.walkOut("Mission/DosraBack/dosra");

    m.walkInAndPress("Mission/lastpoint/LastPoint");
    m.seconds(1.05f);
    EXPECT_FALSE(m.on("Mission/InHand"));
    EXPECT_TRUE(m.on("Mission/LastCam"));
    EXPECT_EQ(m.gm->task1, "Catch the offender !!");
    EXPECT_EQ(m.shot(), 6);  // Level2End
}

TEST(WardenMissions, ADelayedHalfActsOnTheZoneOfTheLastPress) {
    Missions m(1);
    m.walkInAndPress("Mission/SpeedCam");
    m.walkOut("Mission/SpeedCam");
    m.seconds(0.5f);
    // The first press is half a second old, so its delayed half is still waiting. It runs at about
    // 1 s, in the next wait, and by then the zone taken is the lamp: the camera still appears in
    // hand, but the lamp is hidden in place of the speed camera.
    m.gm->Pl_Conditioner->onTriggerEnter(m.zone("Mission/Lamp"));
    m.gm->ActionBtn_Fun();  // no step of its own, but the press takes the zone
    m.seconds(0.6f);
    EXPECT_TRUE(m.on("Mission/InHand"));
    EXPECT_TRUE(m.on("Mission/SpeedCam"));
    EXPECT_FALSE(m.on("Mission/Lamp"));
}

TEST(WardenMissions, APressWithoutAStepOnlyHidesTheButton) {
    Missions m(1);
    // Shown by hand, since no zone has been entered to show it.
    m.obj("Hud/Action").setActive(true);
    m.gm->ActionBtn_Fun();  // no zone at all
    EXPECT_FALSE(m.on("Hud/Action"));
    EXPECT_FALSE(m.gm->col);
    m.gm->Pl_Conditioner->onTriggerEnter(m.zone("Mission/Lamp"));
    m.obj("Hud/Action").setActive(true);
    m.gm->ActionBtn_Fun();
    EXPECT_FALSE(m.on("Hud/Action"));
    EXPECT_FALSE(m.interacting());
    // Well past the one second or so that the delayed halves take, so a step wrongly started by
    // the press would have hidden the lamp by now.
    m.seconds(2);
    EXPECT_TRUE(m.on("Mission/Lamp"));
}

TEST(WardenMissions, TheSignalHidesItsZoneAtOnceAndEndsTheLevelLater) {
    Missions m(2);
    // Normally a vehicle reaching the stop point shows this parent; the test switches it on
    // directly and leaves the drive out.
    m.obj("Mission/SignalPoint").setActive(true);
    m.walkInAndPress("Mission/SignalPoint/signal");
    EXPECT_TRUE(m.interacting());
    EXPECT_FALSE(m.on("Mission/SignalPoint/signal"));
    // The two waits bracket the delay. The animation still plays at 1.4 s and has ended at 1.55 s,
    // so this step takes longer than the roughly one second of the camera steps.
    m.seconds(1.4f);
    EXPECT_TRUE(m.interacting());
    m.seconds(0.15f);
    EXPECT_FALSE(m.interacting());
    EXPECT_EQ(m.shot(), 8);  // Level3End
}

TEST(WardenMissions, TheOtherStepsSwitchWhatTheyShould) {
    struct Case {
        const char* zone;
        int level;
        std::vector<const char*> shown, hidden;
        int shot;  // the cutscene it plays, or -1 for none of its own
    };
    const Case cases[] = {
        {"Mission/LastPoint_/last", 3, {"Hud/FadePanel", "Mission/LineUpCam"},
         {"Mission/LastPoint_/last", "PlayerCam", "Hud/OnFoot/Run", "Hud/OnFoot"}, -1},
        {"Mission/NextPoint/next", 7, {"Hud/FadePanel", "Mission/cameraOye", "Hud/SpikesBtn", "Mission/AIOYE"},
         {"PlayerCam", "Hud/OnFoot", "Hud/OnFoot/Run"}, -1},
        {"Mission/BridgeSwitch", 8, {}, {"Mission/BridgeSwitch"}, 14},
        {"Mission/LastOye", 9, {}, {"Mission/LastOye"}, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Missions m(c.level);
        m.obj("PlayerCam").setActive(true);
        // Some zones sit under a waypoint that is off until a vehicle arrives, so every ancestor
        // is switched on up to the root and then the zone itself.
        for (ds::Transform* p = m.obj(c.zone).transform().parent(); p; p = p->parent()) p->object().setActive(true);
        m.obj(c.zone).setActive(true);
        m.walkInAndPress(c.zone);
        for (const char* s : c.shown) EXPECT_TRUE(m.on(s)) << s;
        for (const char* h : c.hidden) EXPECT_FALSE(m.on(h)) << h;
        // A row with -1 leaves the cutscene unchecked; it does not demand that none is playing.
        if (c.shot >= 0) {
            EXPECT_EQ(m.shot(), c.shot);
        }
    }
    {
        Missions m(3);  // the line-up puts the suspects in their places; the fade lifts after 1 s
        m.obj("Mission/LastPoint_").setActive(true);
        m.walkInAndPress("Mission/LastPoint_/last");
        EXPECT_EQ(m.obj("Mission/Guy1").transform().position(), Vec3(10, 0, 1));
        EXPECT_EQ(m.obj("Mission/Guy2").transform().position(), Vec3(12, 0, 1));
        m.seconds(1.05f);
        EXPECT_FALSE(m.on("Hud/FadePanel"));
    }
    {
        Missions m(6);  // boarding the truck hands the driving camera and the controls to it
        m.walkInAndPress("Mission/TruckDoor");
        for (const char* s : {"Hud/FadePanel", "DriveCam", "Mission/TruckDriver", "Hud/CarCnt", "Mission/point1"})
            EXPECT_TRUE(m.on(s)) << s;
        for (const char* h : {"PlayerCam", "Hud/OnFoot", "Warden"}) EXPECT_FALSE(m.on(h)) << h;
        // Boarding has to release the body as well as hand over the camera and the controls, since
        // a kinematic truck would not answer to forces.
        EXPECT_FALSE(m.kinematic("Truck"));
        EXPECT_EQ(m.obj("DriveCam").getComponent<DrivingCamera>()->target.get(), &m.obj("Truck"));
    }
}

TEST(WardenMissions, GettingIntoAndOutOfTheCar) {
    Missions m(2);
    m.frames(1);
    m.walkInAndPress("Car/CarEnter1");
    EXPECT_EQ(m.shot(), 1);  // EnterCar1
    // Control, the free body and the marker are already given while the entering cutscene plays,
    // not when it ends.
    EXPECT_TRUE(m.control("Car"));
    EXPECT_FALSE(m.kinematic("Car"));
    EXPECT_TRUE(m.marker("Car"));
    // Long enough for the entering cutscene to finish. Were Shot1 still on, shot() would return 1
    // and hide the exit cutscene expected below.
    m.seconds(2.5f);
    m.gm->ExitCarBtnFun(0);  // only the argument 1 acts
    EXPECT_TRUE(m.control("Car"));
    EXPECT_EQ(m.shot(), -1);
    m.gm->ExitCarBtnFun(1);
    EXPECT_EQ(m.shot(), 2);  // ExitCar1
    EXPECT_FALSE(m.control("Car"));
    EXPECT_FALSE(m.marker("Car"));
    EXPECT_EQ(m.obj("Warden").transform().position(), m.obj("Car/PlayerPos").transform().position());
}

TEST(WardenMissions, GettingOnAndOffTheBike) {
    Missions m(3);
    m.frames(1);
    // The car is left switched on, free and under the player's control, so that getting on the
    // bike has something to take away. Otherwise two vehicles would answer to the same player.
    m.obj("Car").setActive(true);
    m.obj("Car").getComponent<Rigidbody>()->setIsKinematic(false);
    m.obj("Car").getComponent<CarController>()->SetPlayerControl(true);
    m.walkInAndPress("Bike/GetOn");
    EXPECT_EQ(m.shot(), 3);  // BikeOn
    EXPECT_FALSE(m.control("Car"));
    EXPECT_TRUE(m.kinematic("Car"));
    EXPECT_TRUE(m.marker("Bike"));

    // This contact gives the get-off a stop point to switch off. The next test makes the same call
    // without it and finds the stop point still on.
    m.bikeZones().onTriggerEnter(m.zone("Mission/CarStop"));
    m.obj("SportBike/a").setActive(true);
    m.obj("SportBike").getComponent<NavIndicator>()->setEnabled(true);
    m.gm->BikeGetOffBtnF();
    EXPECT_EQ(m.shot(), 4);  // BikeOff
    EXPECT_FALSE(m.on("Mission/CarStop"));
    EXPECT_TRUE(m.on("Mission/BridgeSwitch"));
    EXPECT_FALSE(m.on("Hud/GetOff"));
    EXPECT_FALSE(m.on("SportBike/a"));
    EXPECT_FALSE(m.marker("SportBike"));

    // Called directly here; it puts the warden at the bike's seat.
    m.bikeZones().BikePlayerTransorf();
    EXPECT_EQ(m.obj("Warden").transform().position(), m.obj("Bike/Seat").transform().position());
}

TEST(WardenMissions, TheBikeGetOffWithoutAStopPointSkipsIt) {
    Missions m(3);
    m.frames(1);
    // No stop point has been entered, so the get-off must cope with having none: it skips that one
    // step and still shows the bridge switch.
    m.gm->BikeGetOffBtnF();
    EXPECT_TRUE(m.on("Mission/CarStop"));
    EXPECT_TRUE(m.on("Mission/BridgeSwitch"));
}

TEST(WardenMissions, TheDoorOpensOnlyInItsZone) {
    Missions m(1);
    auto* door = m.obj("Mission/Door").getComponent<Animator>();
    // Shown by hand so that the two refused presses can be seen to leave it up and the accepted
    // one to hide it.
    m.obj("Hud/DoorBtn").setActive(true);
    m.gm->Door_Fun();  // no zone
    m.gm->Pl_Conditioner->onTriggerEnter(m.zone("Mission/Lamp"));
    m.gm->Door_Fun();  // another zone
    EXPECT_TRUE(m.on("Hud/DoorBtn"));
    EXPECT_FALSE(door->getBool("open"));
    m.walkOut("Mission/Lamp");
    m.gm->Pl_Conditioner->onTriggerEnter(m.zone("Mission/Door"));
    // Set beforehand so that opening is seen to clear it. The two flags must not stay on together.
    door->setBool("close", true);
    m.gm->Door_Fun();
    EXPECT_TRUE(door->getBool("open"));
    EXPECT_FALSE(door->getBool("close"));
    EXPECT_FALSE(m.on("Hud/DoorBtn"));
}

TEST(WardenMissions, TheHornTwiceAndTheInfoButtonAlternating) {
    Missions m(4);
    m.gm->HornBtn_Fun();
    EXPECT_TRUE(m.on("Car/Lights"));
    m.gm->HornBtn_Fun();
    EXPECT_FALSE(m.on("Car/Lights"));
    EXPECT_FALSE(m.gm->HornON);

    auto* panel = m.obj("Hud/TaskPanel").getComponent<Animator>();
    // The third press is what tells an alternating button from one that opens once and closes
    // once.
    for (bool down : {true, false, true}) {
        m.gm->InfoBtn();
        EXPECT_EQ(panel->getBool("down"), down);
        EXPECT_EQ(m.gm->o, down ? 1 : 0);
    }
}

TEST(WardenMissions, TheBoothOpensAndClosesAndThePadFollows) {
    Missions m(0);
    // Stored after the scene was built, so the 750 on the tag shows that the booth reads the purse
    // when it opens and not when the level starts.
    m.store->setInt("Cash", 750);
    m.obj("PlayerCam").setActive(true);
    m.walkInAndPress("Mission/Customize");
    EXPECT_EQ(m.text("Mission/Shop/CashTag/Text"), "750");
    EXPECT_FALSE(m.on("Warden"));
    EXPECT_TRUE(m.on("Mission/Customize/Figure"));
    EXPECT_TRUE(m.on("Mission/Customize/Light"));
    EXPECT_FALSE(m.on("PlayerCam"));
    EXPECT_TRUE(m.on("Mission/Shop"));
    EXPECT_TRUE(m.on("Mission/Shop/Sub0"));
    EXPECT_FALSE(m.on("Hud/MissionPanel"));
    EXPECT_FALSE(m.on("Hud/OnFoot/Run"));
    // The pad is hidden through its Image components and not by switching its objects off, so the
    // check reads enabled() and not on(). The stick must also stop taking touches while the booth
    // is open.
    EXPECT_FALSE(m.obj("Hud/OnFoot/Pad/Stick").getComponent<Image>()->enabled());
    EXPECT_FALSE(m.obj("Hud/OnFoot/Pad/Stick").getComponent<Image>()->raycastTarget);
    EXPECT_FALSE(m.obj("Hud/OnFoot/Pad").getComponent<Image>()->enabled());

    // Going back must undo each switch the opening made, or the player would return to the level
    // without a figure, a camera or a pad. It also moves the mission on to its next task.
    m.gm->CustomizeBackFunc();
    EXPECT_TRUE(m.on("Warden"));
    EXPECT_FALSE(m.on("Mission/Customize/Figure"));
    EXPECT_FALSE(m.on("Mission/Customize/Light"));
    EXPECT_TRUE(m.on("PlayerCam"));
    EXPECT_FALSE(m.on("Mission/Shop"));
    EXPECT_TRUE(m.on("Hud/OnFoot/Run"));
    EXPECT_TRUE(m.obj("Hud/OnFoot/Pad/Stick").getComponent<Image>()->enabled());
    EXPECT_TRUE(m.obj("Hud/OnFoot/Pad").getComponent<Image>()->enabled());
    EXPECT_EQ(m.gm->task1, "Take your Bike to Police Station !!");
}
