// The warden's mission steps: the action button picks the step by the name of the zone he stands
// in; many steps finish a moment later in a second half called by name. Also the other buttons
// of his controls and the operations the scene's events call.
#include "platform/anim/animator.hpp"
#include "platform/character/touch_pad.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/vehicle/car_controller.hpp"
#include "platform/vehicle/driving_camera.hpp"
#include "state/keys.hpp"
#include "warden/car_conditioner.hpp"
#include "warden/cutscene.hpp"
#include "warden/refs.hpp"
#include "warden/traffic_game_manager.hpp"

using warden::childOf;
using warden::need;
using warden::putAt;

namespace {

// Walks the whole subtree, since markers can sit on children at any depth and one object can carry
// several.
void switchOffMarkers(ds::Object& o) {
    for (ds::NavIndicator* n : o.getComponents<ds::NavIndicator>()) n->setEnabled(false);
    for (ds::Transform* c : o.transform().children()) switchOffMarkers(c->object());
}

// Throws for a root object, so callers can use the result without a null test.
ds::Object& parentOf(ds::Object& o) {
    ds::Transform* p = o.transform().parent();
    if (!p) throw ds::MissingReference(o.path() + " has no parent");
    return p->object();
}

}  // namespace

// Steps set this on the press; PickIteam, PutItemInCar, dosra, lastCam and signal clear it when
// their delay is over.
void TrafficGameManager::interact(bool on) { PlayerAnim->setBool("Interact", on); }

// Takes over the zone's rotation as well as its position, so the zone's own orientation decides
// which way he faces. col must be set first.
void TrafficGameManager::wardenToZone() { putAt(*Player, *col); }

void TrafficGameManager::ActionBtn_Fun() {
    // A press with no zone only hides the button (and leaves col to any pending second half).
    if (ds::Collider* zone = Pl_Conditioner->colObj.get()) {
        // Kept in the member because the delayed halves run after this call has returned and still
        // need the zone to switch it off.
        col = &zone->object();
        const std::string& name = col->name();
        bool onMissionStep = true;  // a step at a spot of the level (not the booth or a vehicle)
        if (name == "Customize") {
            // Children are found by number here and below, so reordering them in the scene changes
            // which object is used.
            need<ds::Text>(childOf(childOf(*CustomizationPanel, 9), 0)).setText(std::to_string(ds::Prefs::getInt(keys::Cash)));
            Player->setActive(false);
            childOf(*col, 1).setActive(true);
            childOf(*col, 3).setActive(true);
            playerCam->setActive(false);
            Player_Cnt_ActiveFalse(false);
            CustomizationPanel->setActive(true);
            childOf(*CustomizationPanel, 0).setActive(true);
            // Hides the parent, which takes everything grouped with the mission text along with
            // it.
            parentOf(MissionBrief->object()).setActive(false);
            onMissionStep = false;
        } else if (name == "CarEnter1") {
            playCutscene(static_cast<int>(Cutscene::EnterCar1));
            need<ds::CarController>(*car1).SetPlayerControl(true);
            // The body must leave its kinematic state or the car would not answer to driving
            // forces.
            need<ds::Rigidbody>(*car1).setIsKinematic(false);
            warden::setNavMarker(*car1, true);
            onMissionStep = false;
        } else if (name == "GetOn") {
            playCutscene(static_cast<int>(Cutscene::BikeOn));
            need<ds::CarController>(*car1).SetPlayerControl(false);
            // The reverse of CarEnter1: car1 loses player control and is held kinematic, so forces
            // and collisions cannot move it while the bike is in use.
            need<ds::Rigidbody>(*car1).setIsKinematic(true);
            warden::setNavMarker(*Bike, true);
            onMissionStep = false;
        } else if (name == "SpeedCam") {
            interact(true);
            invoke(&TrafficGameManager::PickIteam, 1.f);
        } else if (name == "PutCam") {
            interact(true);
            // He is put on the spot at once, so the interaction plays there during the second
            // before PutItemInCar.
            wardenToZone();
            childOf(*car1, 0).setActive(true);
            invoke(&TrafficGameManager::PutItemInCar, 1.f);
        } else if (name == "dosra") {
            interact(true);
            wardenToZone();
            invoke(&TrafficGameManager::dosra, 1.f);
        } else if (name == "LastPoint") {
            interact(true);
            invoke(&TrafficGameManager::lastCam, 1.f);
        } else if (name == "signal") {
            interact(true);
            // This zone goes off on the press and not after the delay, which is why signal leaves
            // col alone.
            col->setActive(false);
            invoke(&TrafficGameManager::signal, 1.5f);
        } else if (name == "last") {
            // The panel goes up first and fade takes it down 1 s later; the guys and cameras are
            // switched within this same call, while it is shown.
            fadepanel->setActive(true);
            invoke(&TrafficGameManager::fade, 1.f);
            putAt(*guy1, *Pos1);
            putAt(*guy2, *Pos2);
            Camera->setActive(true);
            col->setActive(false);
            playerCam->setActive(false);
            runBtn->setActive(false);
            parentOf(*playerCnt).setActive(false);
        } else if (name == "TruckDoor") {
            fadepanel->setActive(true);
            invoke(&TrafficGameManager::fade, 1.f);
            playerCam->setActive(false);
            runBtn->setActive(false);
            DrvCam->setActive(true);
            need<ds::Rigidbody>(*Truck).setIsKinematic(false);
            // The driving camera gets the truck as its target here, as control passes from the
            // walking warden to the truck.
            need<ds::DrivingCamera>(*DrvCam).SetTarget(Truck.get());
            TruckDriver->setActive(true);
            parentOf(*playerCnt).setActive(false);
            CarCnt->setActive(true);
            Player->setActive(false);
            point1->setActive(true);
        } else if (name == "next") {
            fadepanel->setActive(true);
            cameraOye->setActive(true);
            playerCam->setActive(false);
            // Brings in what spikess works with: the AIOYE group, whose first two cars it stops,
            // together with the SpikesBtn.
            SpikesBtn->setActive(true);
            AIOYE->setActive(true);
            invoke(&TrafficGameManager::fade, 1.f);
            parentOf(*playerCnt).setActive(false);
            runBtn->setActive(false);
        } else if (name == "BridgeSwitch") {
            // This point is switched on by BikeGetOffBtnF, when the warden leaves the bike.
            BridgePoint->setActive(false);
            interact(true);
            playCutscene(static_cast<int>(Cutscene::Level9Win));
        } else if (name == "LastOye") {
            lastOye->setActive(false);
            playCutscene(static_cast<int>(Cutscene::Level10End));
        } else {
            // A name that matches no step, such as Door, which Door_Fun handles, keeps its
            // markers.
            onMissionStep = false;
        }
        // The spot's marker goes with its step, also where the spot itself stays (the truck's
        // door, the spike position).
        if (onMissionStep) switchOffMarkers(*col);
    }
    Actionbtn->setActive(false);
}

// Second half of SpeedCam, 1 s after the press: the zone goes, the camera appears in his hand and
// CarBack comes on for the next step.
void TrafficGameManager::PickIteam() {
    col->setActive(false);
    SpeedCamInPlayerHand->setActive(true);
    interact(false);
    CarBack->setActive(true);
    showMission("Go out side and put camera in your car now !!");
}

// Second half of PutCam: undoes what PickIteam switched on, the camera in his hand and CarBack,
// and activates PutCamHere.
void TrafficGameManager::PutItemInCar() {
    col->setActive(false);
    SpeedCamInPlayerHand->setActive(false);
    interact(false);
    CarBack->setActive(false);
    PutCamHere->setActive(true);
    showMission("Go to highway in your car and place camera and catch speedy car !!");
}

// Puts the camera back in his hand and activates lastpoint for the following step.
void TrafficGameManager::dosra() {
    col->setActive(false);
    SpeedCamInPlayerHand->setActive(true);
    interact(false);
    lastpoint->setActive(true);
    showMission("place camera on road now !!");
}

// Takes the camera out of his hand and shows LastCam before the closing cutscene starts.
void TrafficGameManager::lastCam() {
    col->setActive(false);
    SpeedCamInPlayerHand->setActive(false);
    interact(false);
    showMission("Catch the offender !!");
    LastCam->setActive(true);
    playCutscene(static_cast<int>(Cutscene::Level2End));
}

void TrafficGameManager::signal() {
    interact(false);
    playCutscene(static_cast<int>(Cutscene::Level3End));
}

void TrafficGameManager::fade() { fadepanel->setActive(false); }

// Stores the zone in col before testing its name, so col changes even when the zone is not a door.
// Clearing close before setting open keeps the two flags from being set together.
void TrafficGameManager::Door_Fun() {
    ds::Collider* zone = Pl_Conditioner->colObj.get();
    if (!zone) return;
    col = &zone->object();
    if (col->name() != "Door") return;
    ds::Animator& door = need<ds::Animator>(*col);
    door.setBool("close", false);
    door.setBool("open", true);
    doorBtn->setActive(false);
}

// Handles car 1 only; any other number does nothing. The car is the parent of the zone in col, so
// that zone must hang directly under an object with a CarController and a CarConditioner, or the
// call throws.
void TrafficGameManager::ExitCarBtnFun(int i) {
    if (i != 1) return;
    playCutscene(static_cast<int>(Cutscene::ExitCar1));
    ds::Object& car = parentOf(*col);
    need<ds::CarController>(car).SetPlayerControl(false);
    putAt(*Player, *need<CarConditioner>(car).playerPos);
    warden::setNavMarker(*car1, false);
}

void TrafficGameManager::BikeGetOffBtnF() {
    playCutscene(static_cast<int>(Cutscene::BikeOff));
    // The stop zone is optional: without a bike conditioner, or with another volume in ye, getting
    // off goes on and nothing is switched off here.
    if (BikeConditioner* bc = BikeConditioner::instance())
        if (ds::Collider* stop = bc->ye.get(); stop && stop->object().name() == "CarStop") stop->object().setActive(false);
    BridgePoint->setActive(true);
    GetOffBikeBtn->setActive(false);
    childOf(*bike, 0).setActive(false);
    warden::setNavMarker(*bike, false);
}

void TrafficGameManager::HornBtn_Fun() {
    // The lights get the new state before the flag flips: from HornON false, the first press turns
    // them on and leaves HornON true.
    need<CarConditioner>(*car1).Lights->setActive(!HornON);
    HornON = !HornON;
}

// A two-state toggle held in o: at 0 a press sets down and stores 1, at 1 it clears down and
// stores 0. Another value would make the button do nothing.
void TrafficGameManager::InfoBtn() {
    ds::Animator& panel = need<ds::Animator>(*TaskPanel);
    if (o == 0) {
        panel.setBool("down", true);
        o = 1;
    } else if (o == 1) {
        panel.setBool("down", false);
        o = 0;
    }
}

void TrafficGameManager::NavOn() { warden::setNavMarker(*car1, true); }

void TrafficGameManager::CanControl() { need<ds::CarController>(*car1).SetPlayerControl(true); }

void TrafficGameManager::TimeResume() { world().setTimeScale(1); }

void TrafficGameManager::SetPlayer_Pos_Rot(ds::Object* node) {
    // Checked before use, so a null node gives an error that names this operation.
    if (!node) throw ds::MissingReference("SetPlayer_Pos_Rot was given no node");
    putAt(*Player, *node);
}

// Despite the name, on is passed straight through: true switches the controls on, false off. The
// images and the pad are optional, while runBtn and child 0 must exist.
void TrafficGameManager::Player_Cnt_ActiveFalse(bool on) {
    runBtn->setActive(on);
    ds::Object& stick = childOf(*GamePlayControls, 0);
    if (auto* img = stick.getComponent<ds::Image>()) {
        img->setEnabled(on);
        img->raycastTarget = on;
    }
    // The pad reads touches itself; switching its images alone would leave it steering.
    if (auto* pad = GamePlayControls->getComponent<ds::TouchPad>()) pad->SetTouchEnabled(on);
    if (auto* img = GamePlayControls->getComponent<ds::Image>()) img->setEnabled(on);
}

void TrafficGameManager::Player_Run(bool on) { PlayerAnim->setBool("IsRun", on); }
