/*
 * Runs two trigger-driven mechanics that share the level controller. Entering a lifter zone shows
 * the button and stores the collider; the press then branches on that zone's name. A pick-up zone
 * puts its car on the arm and activates the matching drop-off, and a drop-off lowers the arm and
 * frees the car by a delayed call. Freeing the first car activates point2, and freeing the second
 * leads on to the win panel. The spikes let one car decide between failure and completion, using
 * their own collider's enabled state as the record that the decision has been made.
 */
#include "warden/lifter_conditioner.hpp"

#include <array>
#include <string_view>

#include "platform/anim/animator.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/services/localization.hpp"
#include "warden/refs.hpp"

using warden::childOf;
using warden::controller;
using warden::need;

namespace {

constexpr std::array<std::string_view, 4> kLifterZones = {"Car1Stop", "Car2Stop", "next1", "next2"};

bool isLifterZone(std::string_view name) {
    for (std::string_view z : kLifterZones)
        if (z == name) return true;
    return false;
}

// Writes both flags as opposites, so the animator gets one direction: up gives Up true and Down
// false.
void liftFlags(TrafficGameManager& gm, bool up) {
    auto& arm = need<ds::Animator>(*gm.lift);
    arm.setBool("Up", up);
    arm.setBool("Down", !up);
}

// The body that came into a volume: the collider's rigid body when it has one.
ds::Object& bodyOf(ds::Collider& c) {
    // A car's collider may sit on a child object with another name; spikess compares names, so it
    // needs the object that carries the body.
    ds::Rigidbody* body = c.attachedRigidbody();
    return body ? body->object() : c.object();
}

}  // namespace

// --- LifterConditioner ---------------------------------------------------------------------------

void LifterConditioner::showMission(const char* term) {
    // The English sentence is itself the lookup term, so rewording it at a call also changes which
    // text is looked up.
    task1 = ds::Localization::text(term);
    controller().MissionBrief->setText(task1);
}

void LifterConditioner::onTriggerEnter(ds::Collider& other) {
    const std::string& name = other.object().name();
    TrafficGameManager& gm = controller();
    if (isLifterZone(name)) gm.LiftBtn->setActive(true);
    else if (name == "Water") gm.GameFailedPanel->setActive(true);
    col = &other;
}

void LifterConditioner::onTriggerExit(ds::Collider& other) {
    if (isLifterZone(other.object().name())) controller().LiftBtn->setActive(false);
}

void LifterConditioner::LiftBtnF() {
    TrafficGameManager& gm = controller();
    ds::Collider* zone = col.get();
    if (zone) {
        const std::string& name = zone->object().name();
        if (name == "Car1Stop" || name == "Car2Stop") {
            const bool first = name == "Car1Stop";
            // Line up with the car where the zone says, then take it onto the arm.
            warden::putAt(object(), childOf(zone->object(), 0));
            // Drops the speed left from driving, which would carry the lifter off the spot it was
            // just put on.
            if (auto* body = object().getComponent<ds::Rigidbody>()) body->setVelocity(ds::Vec3{0});
            // The zone's name picks the pair: at Car2Stop first is false, so ParkCar2 goes on the
            // arm and next2 is activated.
            ds::Object& car = first ? *gm.ParkCar1 : *gm.ParkCar2;
            car.transform().setParent(&gm.lift->transform(), true);
            liftFlags(gm, true);
            (first ? gm.next1 : gm.next2)->setActive(true);
            showMission("Now Place the car at right Position!!");
        } else if (name == "next1" || name == "next2") {
            liftFlags(gm, false);
            showMission(name == "next1" ? "Pick Up Next Car Now!!" : "Good Job!!");
            // The release belongs to this drop-off, whatever the lifter drives into meanwhile.
            dropped_ = name;
            invoke(&LifterConditioner::UnchildCars, 2.5f);
        }
    }
    gm.LiftBtn->setActive(false);
    if (zone) zone->object().setActive(false);  // a used zone goes (any other volume too)
}

void LifterConditioner::UnchildCars() {
    TrafficGameManager& gm = controller();
    // Reads and empties the name in one step, so one press frees at most one car; a call with
    // nothing pending matches neither name and does nothing.
    const std::string which = std::exchange(dropped_, {});
    if (which == "next1") {
        gm.ParkCar1->transform().setParent(nullptr, true);
        gm.point2->setActive(true);
    } else if (which == "next2") {
        gm.ParkCar2->transform().setParent(nullptr, true);
        invoke(&LifterConditioner::gameoye, 3.f);
    }
}

// Gives the car of the current drop-off zone back to the physics simulation; with any other zone
// in col nothing happens.
void LifterConditioner::carKin() {
    if (!col) return;
    TrafficGameManager& gm = controller();
    const std::string& name = col->object().name();
    if (name == "next1") need<ds::Rigidbody>(*gm.ParkCar1).setIsKinematic(false);
    else if (name == "next2") need<ds::Rigidbody>(*gm.ParkCar2).setIsKinematic(false);
}

// The end of the level, due 3 s after the second car is freed and so about 5.5 s after the press
// at next2.
void LifterConditioner::gameoye() {
    TrafficGameManager& gm = controller();
    gm.ArrestF();
    gm.GameWinPanel->setActive(true);
}

void LifterConditioner::describe(ds::ClassInfo<LifterConditioner>& c) {
    c.field("col", &LifterConditioner::col)
        .field("task1", &LifterConditioner::task1)
        .method("LiftBtnF", &LifterConditioner::LiftBtnF)
        .method("UnchildCars", &LifterConditioner::UnchildCars)
        .method("carKin", &LifterConditioner::carKin)
        .method("gameoye", &LifterConditioner::gameoye);
}
DS_REGISTER(LifterConditioner)

// --- spikess -------------------------------------------------------------------------------------

void spikess::stopCar(ds::Object& car) {
    // A kinematic body no longer answers to forces. A car without a body is only logged, so the
    // remaining cars are still stopped.
    if (auto* body = car.getComponent<ds::Rigidbody>()) body->setIsKinematic(true);
    else ds::log::warn("{} has no physics body to stop", car.path());
}

void spikess::onTriggerEnter(ds::Collider& other) {
    ds::Object& car = bodyOf(other);
    const std::string& name = car.name();
    const bool innocent = name == "CarAI1" || name == "CarAI2";
    if (!innocent && name != "CriminalAi") return;
    // The first car on the strip decides (also between two cars reported in one physics step):
    // the strip stops catching before anything else runs, so nothing below can leave it armed.
    ds::Collider* strip = object().getComponent<ds::Collider>();
    // A disabled strip means an earlier car has already decided, so this one is ignored.
    if (strip && !strip->enabled()) return;
    if (strip) strip->setEnabled(false);
    TrafficGameManager& gm = controller();
    if (innocent) {
        gm.GameFailedPanel->setActive(true);
        gm.AIOYE->setActive(false);
        stopCar(car);
    } else {
        invoke(&spikess::compelet, 2.f);
        stopCar(car);
        ds::Transform& cars = gm.AIOYE->transform();
        // The first two cars of the group stop along with the offender; the childCount test covers
        // a group with fewer.
        for (std::size_t i = 0; i < 2 && i < cars.childCount(); ++i) stopCar(cars.child(i).object());
    }
}

void spikess::PushBtn() { controller().Spikes->setActive(true); }

void spikess::compelet() { controller().TaskCompeletPanel->setActive(true); }

void spikess::describe(ds::ClassInfo<spikess>& c) {
    c.method("PushBtn", &spikess::PushBtn).method("compelet", &spikess::compelet);
}
DS_REGISTER(spikess)
