#include "warden/car_conditioner.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/prefs.hpp"
#include "platform/vehicle/car_controller.hpp"
#include "state/keys.hpp"
#include "warden/refs.hpp"
#include "warden/traffic_game_manager.hpp"

using warden::childOf;
using warden::need;

using warden::controller;

namespace {

// Translates a mission term into the class's last text and shows it on the mission text.
void showMission(TrafficGameManager& gm, std::string& task1, const char* term) {
    task1 = ds::Localization::text(term);
    gm.MissionBrief->setText(task1);
}

// What reaching a stop point shows in a level: the next objective and the way-point holding its
// on-foot zone. The first level's rows complete it instead and are written out where they apply.
struct StopRow {
    int level;
    const char* term;
    ds::Handle<ds::Object> TrafficGameManager::*waypoint;
};

using T = TrafficGameManager;
constexpr StopRow kCarStops[] = {
    {1, "Place Cam in position!!", &T::DosraBackpoint},
    {2, "Fix The Signals Now!!", &T::singalpoint},
    {3, "Arrest the right person!!", &T::last_},
    {7, "Get out of the car and take postion to spot the right person!!", &T::nextpoint},
    {9, "Help the Injurd hurry!!", &T::lastOye},
};
constexpr StopRow kBikeStops[] = {
    {2, "Fix The Signals Now!!", &T::singalpoint},
    {3, "Arrest the right person!!", &T::last_},
    {7, "Take postion to spot the right person!!", &T::nextpoint},
    {9, "Help the Injurd hurry!!", &T::lastOye},
};

template <std::size_t N>
void applyStopRows(const StopRow (&rows)[N], int level, TrafficGameManager& gm, std::string& task1) {
    for (const StopRow& row : rows) {
        if (row.level != level) continue;
        showMission(gm, task1, row.term);
        (gm.*row.waypoint)->setActive(true);
    }
}

}  // namespace

// --- CarConditioner ------------------------------------------------------------------------------

ds::Handle<CarConditioner> CarConditioner::instance_;

CarConditioner* CarConditioner::instance() { return instance_.get(); }

void CarConditioner::awake() {
    // Registered as soon as the car is first switched on, so a step that switches it on and pays
    // in the same call reaches the counter.
    instance_ = this;
    gamePlay = TrafficGameManager::instance();
}

void CarConditioner::start() { gamePlay = TrafficGameManager::instance(); }

void CarConditioner::onDisable() {
    // The count-ups stop with the car (switched off, or the scene ends); the cash is already in
    // the store, so only the display jumps to it.
    if (owed_ <= 0) return;
    stopAllRoutines();
    owed_ = 0;
    showCash();
}

void CarConditioner::onDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void CarConditioner::update() {
    if (CoinAni_) CoinAni();
}

int CarConditioner::PlayerCash() const { return ds::Prefs::getInt(keys::Cash, 100); }
void CarConditioner::setPlayerCash(int value) { ds::Prefs::setInt(keys::Cash, value); }

void CarConditioner::AddCash(int reward) {
    if (reward <= 0) return;
    // The reward goes into the store at once, so a game killed while the display counts up loses
    // none of it; the display then counts up to it, 5 then 1 a frame.
    const int before = PlayerCash();
    setPlayerCash(cashPlus(before, reward));
    const int paid = PlayerCash() - before;  // less than the reward only where the cash is full
    if (!isActiveAndEnabled() || paid <= 0) {
        showCash();
        return;
    }
    owed_ = cashPlus(owed_, paid);
    startRoutine(addCash(paid));
}

void CarConditioner::showCash() {
    if (!gamePlay) gamePlay = TrafficGameManager::instance();
    if (gamePlay && gamePlay->Cash) gamePlay->Cash->setText(std::to_string(shownCash()));
}

ds::Routine CarConditioner::addCash(int r) {
    while (r > 0) {
        co_await ds::nextFrame();
        const int step = r >= 6 ? 5 : 1;
        r -= step;
        owed_ -= step;
        showCash();
    }
}

void CarConditioner::CoinAni() {
    TrafficGameManager& gm = gamePlay ? *gamePlay : controller();
    const ds::Vec3 target = gm.Cash->transform().position();
    const float f = std::min(1.f, ds::Time::deltaTime() * 1.5f);
    for (std::size_t i = 0; i < 5 && i < gm.Coins.size(); ++i) {
        ds::Transform& coin = gm.Coins[i]->transform();
        coin.setPosition(coin.position() + (target - coin.position()) * f);
        gm.Coins[i]->setActive(true);
    }
}

void CarConditioner::onTriggerEnter(ds::Collider& other) {
    ds::Object& zone = other.object();
    // A trigger riding on the car (its door zone) meets the same stop point again: once is enough.
    if (zone.name() == "CarStop") {
        if (colObj.get() != &zone) reachStop(zone);
    }
    else if (zone.name() == "Water") controller().GameFailedPanel->setActive(true);
}

void CarConditioner::reachStop(ds::Object& stop) {
    TrafficGameManager& gm = controller();
    need<ds::CarController>(object()).SetPlayerControl(false);
    ds::Rigidbody& body = need<ds::Rigidbody>(object());
    body.setIsKinematic(false);
    gm.CarExitBtn->setActive(true);
    childOf(object(), 0).setActive(false);
    body.setVelocity(ds::Vec3{0});
    colObj = &stop;
    warden::setNavMarker(*gm.car1, false);
    // The stop point goes away a moment later, so it is reached once.
    invoke(&CarConditioner::colobj_False, 0.25f);

    const int level = ds::Prefs::getInt(keys::TCurentLevel);
    if (level == 0) {
        showMission(gm, task1, "Good Job!!");
        gm.ArrestF();
    }
    applyStopRows(kCarStops, level, gm, task1);
}

void CarConditioner::OffenderDrivesOn() {
    if (ds::AIDriver* ai = offender_.get()) ai->speed = offenderSpeed_;
    offender_.reset();
}

void CarConditioner::colobj_False() {
    if (colObj) colObj->setActive(false);
}

void CarConditioner::onCollisionEnter(const ds::Collision& collision) {
    const ds::Object* who = collision.rigidbody ? &collision.rigidbody->object() : collision.object;
    if (!who || who->name() != "CarAI") return;
    ++CountHits;
    hitsText->setText(std::to_string(CountHits));
    // Rammed, the offender stands a moment: time to back off and ram him again, as a player can.
    if (CountHits < 3 && collision.rigidbody) {
        if (auto* ai = collision.rigidbody->object().getComponent<ds::AIDriver>()) {
            if (!offender_) offenderSpeed_ = ai->speed;
            offender_ = ai;
            ai->speed = 0;
            cancelInvoke(&CarConditioner::OffenderDrivesOn);
            invoke(&CarConditioner::OffenderDrivesOn, hitStall);
        }
    }
    if (CountHits == 3) {
        cancelInvoke(&CarConditioner::OffenderDrivesOn);
        controller().TaskCompeletPanel->setActive(true);
        if (collision.rigidbody) collision.rigidbody->setIsKinematic(true);
        ds::log::info("Level compelete");
    }
}

void CarConditioner::describe(ds::ClassInfo<CarConditioner>& c) {
    c.field("CoinAni_", &CarConditioner::CoinAni_)
        .field("playerPos", &CarConditioner::playerPos)
        .field("Lights", &CarConditioner::Lights)
        .field("CountHits", &CarConditioner::CountHits)
        .field("hitStall", &CarConditioner::hitStall)
        .field("hitsText", &CarConditioner::hitsText)
        .field("colObj", &CarConditioner::colObj)
        .field("task1", &CarConditioner::task1)
        .method("AddCash", &CarConditioner::AddCash)
        .method("colobj_False", &CarConditioner::colobj_False)
        .method("OffenderDrivesOn", &CarConditioner::OffenderDrivesOn);
}
DS_REGISTER(CarConditioner)

// --- BikeConditioner -----------------------------------------------------------------------------

ds::Handle<BikeConditioner> BikeConditioner::instance_;

BikeConditioner* BikeConditioner::instance() { return instance_.get(); }

void BikeConditioner::start() { instance_ = this; }  // the bike's first active frame

void BikeConditioner::onDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void BikeConditioner::onTriggerEnter(ds::Collider& other) {
    ds::Object& zone = other.object();
    TrafficGameManager& gm = controller();
    if (zone.name() == "CarStop") {
        if (ye.get() == &other) return;  // met again through a trigger riding on the bike
        gm.GetOffBikeBtn->setActive(true);
        warden::setNavMarker(*gm.Bike, false);
        need<ds::Rigidbody>(object()).setIsKinematic(true);
        const int level = ds::Prefs::getInt(keys::TCurentLevel);
        if (level == 0) {
            showMission(gm, task1, "Good Job!!");
            gm.car1->setActive(true);
            gm.ArrestF();
        }
        applyStopRows(kBikeStops, level, gm, task1);
        ye = &other;
    } else if (zone.name() == "Water") {
        // The bike only takes the fail panel down; riding into water does not fail the level.
        gm.GameFailedPanel->setActive(false);
    }
}

void BikeConditioner::onTriggerExit(ds::Collider& other) {
    if (other.object().name() == "CarStop") controller().GetOffBikeBtn->setActive(false);
}

void BikeConditioner::BikePlayerTransorf() { warden::putAt(*controller().Player, childOf(object(), 0)); }

void BikeConditioner::describe(ds::ClassInfo<BikeConditioner>& c) {
    c.field("ye", &BikeConditioner::ye)
        .field("task1", &BikeConditioner::task1)
        .method("BikePlayerTransorf", &BikeConditioner::BikePlayerTransorf);
}
DS_REGISTER(BikeConditioner)

// --- TruckConditioner ----------------------------------------------------------------------------

void TruckConditioner::freezeForShot(ds::Object& shot) {
    TrafficGameManager& gm = controller();
    gm.fadepanel->setActive(true);
    shot.setActive(true);
    gm.DrvCam->setActive(false);
    need<ds::Rigidbody>(*gm.Truck).setIsKinematic(true);
}

void TruckConditioner::onTriggerEnter(ds::Collider& other) {
    ds::Object& zone = other.object();
    TrafficGameManager& gm = controller();
    if (zone.name() == "point1") {
        freezeForShot(*gm.aik);
        gm.point_2->setActive(true);
        zone.setActive(false);
        invoke(&TruckConditioner::fade, 1.f);
        invoke(&TruckConditioner::bandkrinisko, 3.f);
        invoke(&TruckConditioner::phlacam, 3.f);
    } else if (zone.name() == "point2") {
        freezeForShot(*gm.du);
        zone.setActive(false);
        invoke(&TruckConditioner::fade, 1.f);
        invoke(&TruckConditioner::bandkrinisko, 3.f);
        invoke(&TruckConditioner::dosracam, 3.f);
        invoke(&TruckConditioner::gameoye, 4.f);
    } else if (zone.name() == "Water") {
        gm.GameFailedPanel->setActive(true);
    }
}

void TruckConditioner::fade() { controller().fadepanel->setActive(false); }
void TruckConditioner::phlacam() { childOf(*controller().aik, 1).setActive(false); }
void TruckConditioner::dosracam() { childOf(*controller().du, 1).setActive(false); }
void TruckConditioner::teesracam() { childOf(*controller().teen, 1).setActive(false); }

void TruckConditioner::bandkrinisko() {
    TrafficGameManager& gm = controller();
    gm.DrvCam->setActive(true);
    need<ds::Rigidbody>(*gm.Truck).setIsKinematic(false);
}

void TruckConditioner::gameoye() {
    TrafficGameManager& gm = controller();
    gm.GameWinPanel->setActive(true);
    gm.ArrestF();
}

void TruckConditioner::describe(ds::ClassInfo<TruckConditioner>& c) {
    c.method("fade", &TruckConditioner::fade)
        .method("phlacam", &TruckConditioner::phlacam)
        .method("dosracam", &TruckConditioner::dosracam)
        .method("teesracam", &TruckConditioner::teesracam)
        .method("bandkrinisko", &TruckConditioner::bandkrinisko)
        .method("gameoye", &TruckConditioner::gameoye);
}
DS_REGISTER(TruckConditioner)
