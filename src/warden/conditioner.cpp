/*
 * Follows the trigger zones the warden enters and leaves, and switches the door or action button
 * to match. Entering water shows the fail panel; while he is dry, update() keeps two recent
 * positions, so a point to put him back on is ready before he gets wet. A second, small class
 * shows the same panel when the criminal's body enters its trigger.
 */
#include "warden/conditioner.hpp"

#include <array>
#include <string_view>

#include "platform/anim/animator.hpp"
#include "platform/physics/rigidbody.hpp"
#include "warden/refs.hpp"
#include "warden/traffic_game_manager.hpp"

using warden::controller;

namespace {

// The zones whose step the action button runs, in the order they are tested.
constexpr std::array<std::string_view, 11> kActionZones = {"SpeedCam", "PutCam",  "PutCamHere", "LastPoint",
                                                           "dosra",    "signal",  "last",       "TruckDoor",
                                                           "next",     "BridgeSwitch", "LastOye"};

// Compares whole names. Zones missing from the list still get the action button when they carry
// the "Trigger" tag, which the callers test first.
bool isActionZone(std::string_view name) {
    for (std::string_view z : kActionZones)
        if (z == name) return true;
    return false;
}

}  // namespace

ds::Handle<Conditioner> Conditioner::instance_;

Conditioner* Conditioner::instance() { return instance_.get(); }

void Conditioner::awake() { instance_ = this; }

void Conditioner::onDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void Conditioner::update() {
    // No samples are taken in water, so both stored points stay on dry land.
    if (inWater_ > 0) return;
    const ds::Vec3 here = transform().position();
    sinceDry_ += ds::Time::deltaTime();
    // The first dry frame fills both samples, so dry_[0] is usable before the first half second is
    // over.
    if (!haveDry_) dry_[0] = dry_[1] = here, haveDry_ = true;
    if (sinceDry_ >= 0.5f) {
        sinceDry_ = 0;
        // The older sample is the one used: with samples at 0.5 s and 1.0 s, entering water at 1.3
        // s puts him back where he stood at 0.5 s.
        dry_[0] = dry_[1];
        dry_[1] = here;
    }
}

void Conditioner::backToDryLand() {
    if (inWater_ <= 0) return;
    transform().setPosition(bank_);
    // Stops the body, or its old speed could carry him straight back in.
    if (auto* body = object().getComponent<ds::Rigidbody>()) body->setVelocity(ds::Vec3(0));
}

void Conditioner::onTriggerEnter(ds::Collider& other) {
    ds::Object& zone = other.object();
    // Only the first volume sets bank_; a second one entered from inside the first just raises the
    // count.
    if (zone.name() == "Water" && inWater_++ == 0) bank_ = haveDry_ ? dry_[0] : transform().position();
    TrafficGameManager& gm = controller();
    if (zone.name() == "Door") gm.doorBtn->setActive(true);
    else if (zone.compareTag("Trigger") || isActionZone(zone.name())) gm.Actionbtn->setActive(true);
    else if (zone.name() == "Water") gm.GameFailedPanel->setActive(true);
    colObj = &other;
}

void Conditioner::onTriggerExit(ds::Collider& other) {
    ds::Object& zone = other.object();
    // onDisable may have zeroed the count already. Below zero, the next entry would not see 0 and
    // bank_ would not be set.
    if (zone.name() == "Water" && inWater_ > 0) --inWater_;
    TrafficGameManager& gm = controller();
    if (zone.name() == "Door") {
        gm.doorBtn->setActive(false);
        if (auto* door = zone.getComponent<ds::Animator>()) {
            door->setBool("close", true);
            door->setBool("open", false);
        }
    } else if (zone.compareTag("Trigger") || isActionZone(zone.name())) {
        gm.Actionbtn->setActive(false);
    }
    colObj.reset();
}

void Conditioner::GameOverFun() { controller().GameOver(); }

void Conditioner::describe(ds::ClassInfo<Conditioner>& c) {
    c.field("colObj", &Conditioner::colObj).method("GameOverFun", &Conditioner::GameOverFun);
}
DS_REGISTER(Conditioner)

void LevelFailCheck::onTriggerEnter(ds::Collider& other) {
    // The body that came in: the collider's rigid body when it has one.
    ds::Rigidbody* body = other.attachedRigidbody();
    // A collider on a child part has its own object's name, so the name is read from the object
    // that holds the body.
    const ds::Object& who = body ? body->object() : other.object();
    if (who.name() == "CriminalAi") controller().GameFailedPanel->setActive(true);
}

void LevelFailCheck::describe(ds::ClassInfo<LevelFailCheck>&) {}
DS_REGISTER(LevelFailCheck)
