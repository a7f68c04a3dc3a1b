// The warden's zone tracker on its own: named and tagged volumes, overlapping volumes, water, the
// door's flags, and the escape point.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/anim/animator.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "warden/conditioner.hpp"
#include "warden/traffic_game_manager.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

// A warden with its zone tracker, a small HUD and a real settings store in a temporary folder.
// Tests make volumes with zone() and call the tracker's enter and exit hooks themselves, so no
// physics step or frame is needed. Member order matters: `owned` must be built before `w`, which
// refers to its content.
struct Zones {
    // Process id plus a running number, so neither parallel test processes nor several Zones in
    // one process share a folder.
    fs::path dir = fs::temp_directory_path() / ("ds-zones-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::unique_ptr<SettingsStore> store = SettingsStore::open(dir, {true}, nullptr);
    std::unique_ptr<World> owned = std::make_unique<World>();
    World& w = *owned;
    TrafficGameManager* gm = nullptr;
    Conditioner* tracker = nullptr;
    Object* action = nullptr;
    Object* door = nullptr;
    Object* failed = nullptr;

    Zones() {
        // Lasts to the end of the constructor, so it also covers the lines that fill in the
        // manager's references.
        World::LifecycleHold hold(w);
        auto& warden = w.createObject("Warden");
        tracker = warden.addComponent<Conditioner>();
        auto& hud = w.createObject("Hud");
        action = &w.createObject("Action", &hud.transform());
        door = &w.createObject("DoorButton", &hud.transform());
        failed = &w.createObject("Failed", &hud.transform());
        for (Object* o : {action, door, failed}) o->setActive(false);
        w.addSystem(std::make_unique<StoreSystem>(*store));
        // A controller that registers itself and is never started: only its references matter.
        gm = w.createObject("GameManager").addComponent<TrafficGameManager>();
        gm->Player = &warden;
        gm->Env = &hud;
        gm->Actionbtn = action;
        gm->doorBtn = door;
        gm->GameFailedPanel = failed;
    }
    ~Zones() {
        // The world's StoreSystem was given the store, so the world goes first, then the store,
        // and the folder only when nothing uses it any more.
        owned.reset();
        store.reset();
        fs::remove_all(dir);
    }
    static inline int n = 0;
    Collider& zone(const std::string& name, const std::string& tag = "Untagged") {
        auto& o = w.createObject(name);
        o.setTag(tag);
        auto* c = o.addComponent<BoxCollider>();
        c->setIsTrigger(true);
        return *c;
    }
};

}  // namespace

TEST(WardenZones, TheZoneTableShowsTheRightButton) {
    struct Case {
        const char* name;
        const char* tag;
        bool action, door, failed;
    };
    const Case cases[] = {
        {"Door", "Trigger", false, true, false},  // the name wins over the tag
        {"Customize", "Trigger", true, false, false},
        {"Water", "Trigger", true, false, false},  // tagged water is a button zone, not a failure
        {"SpeedCam", "Untagged", true, false, false},
        {"LastOye", "Untagged", true, false, false},
        {"Water", "Untagged", false, false, true},
        {"Lamp", "Untagged", false, false, false},
        {"speedcam", "Untagged", false, false, false},  // names are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.tag);
        // A new set for each row, because the failure panel stays on after the exit and would
        // spoil the next row.
        Zones z;
        Collider& v = z.zone(c.name, c.tag);
        z.tracker->onTriggerEnter(v);
        EXPECT_EQ(z.action->activeSelf(), c.action);
        EXPECT_EQ(z.door->activeSelf(), c.door);
        EXPECT_EQ(z.failed->activeSelf(), c.failed);
        // The volume is remembered even when it shows no button, as with Lamp.
        EXPECT_EQ(z.tracker->colObj.get(), &v);
        z.tracker->onTriggerExit(v);
        EXPECT_FALSE(z.action->activeSelf());
        EXPECT_FALSE(z.door->activeSelf());
        EXPECT_EQ(z.failed->activeSelf(), c.failed);  // leaving water changes nothing but colObj
        EXPECT_FALSE(z.tracker->colObj);
    }
}

TEST(WardenZones, LeavingAnOverlappingVolumeForgetsTheZoneButKeepsItsButton) {
    Zones z;
    Collider& a = z.zone("SpeedCam");
    Collider& b = z.zone("Lamp");
    z.tracker->onTriggerEnter(a);
    // Only one volume is remembered, so Lamp replaces SpeedCam here. Leaving Lamp then clears the
    // memory instead of going back to SpeedCam, although the warden is still inside it, and
    // SpeedCam's button stays up.
    z.tracker->onTriggerEnter(b);
    z.tracker->onTriggerExit(b);
    EXPECT_FALSE(z.tracker->colObj);
    EXPECT_TRUE(z.action->activeSelf());
}

TEST(WardenZones, LeavingTheDoorClosesItEvenUnpressed) {
    Zones z;
    Collider& d = z.zone("Door");
    auto* anim = d.object().addComponent<Animator>();
    // Opened by hand: the door button is not pressed in this test, so the exit alone must set
    // "close" and clear "open".
    anim->setBool("open", true);
    z.tracker->onTriggerEnter(d);
    z.tracker->onTriggerExit(d);
    EXPECT_TRUE(anim->getBool("close"));
    EXPECT_FALSE(anim->getBool("open"));
}

TEST(WardenZones, TheEscapePointFailsOnlyForTheCriminalsCar) {
    Zones z;
    auto& escape = z.w.createObject("Escape");
    auto* check = escape.addComponent<LevelFailCheck>();
    // The last name differs from the criminal's only in case, so the match has to be exact; none
    // of the three may fail the level.
    for (const char* name : {"PoliceCar", "CarAI", "criminalai"}) {
        auto& car = z.w.createObject(name);
        check->onTriggerEnter(*car.addComponent<BoxCollider>());
    }
    EXPECT_FALSE(z.failed->activeSelf());
    auto& criminal = z.w.createObject("CriminalAi");
    // The matching name is on the object with the Rigidbody, while the collider sits on its child
    // "Wheel". The check therefore has to look above the collider's own object to recognise the
    // car.
    criminal.addComponent<Rigidbody>();
    auto& wheel = z.w.createObject("Wheel", &criminal.transform());
    check->onTriggerEnter(*wheel.addComponent<BoxCollider>());  // a collider below the car's body
    EXPECT_TRUE(z.failed->activeSelf());
}
