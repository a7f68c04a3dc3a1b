#include "family/move.hpp"

#include <array>
#include <cmath>

#include "family/game_manager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/services/localized_text.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "state/outfit.hpp"

using ds::Prefs::getInt;

ds::Handle<Move> Move::instance_;

Move* Move::instance() { return instance_.get(); }

namespace {

constexpr std::array<const char*, 10> kItems = {"Book", "Pan", "Bowl", "Ps4", "FireExting", "Sponge", "Plant", "Cat", "Wheel", "Meat"};

bool isItem(const std::string& name) {
    for (const char* i : kItems)
        if (name == i) return true;
    return false;
}

GameManager& manager() {
    GameManager* gm = GameManager::instance();
    if (!gm) throw ds::MissingReference("no GameManager in this scene");
    return *gm;
}

int savedLevel() { return getInt(keys::CurentLevel); }

// The saved item of a category on its outfit group; the wardrobe screen dresses him the same way
// (a saved item that does not exist wears item 0, with one warning).
void wear(ds::Object* group, int index, std::string_view key) {
    if (group) outfit::wear(*group, index, key);
}

}  // namespace

void Move::start() {
    instance_ = this;
    rb = object().getComponent<ds::Rigidbody>();
    anim = object().getComponent<ds::Animator>();
    // The markers' distances count from the father, not from the camera behind him.
    if (auto* nav = ds::NavIndicatorService::current()) nav->setOrigin(&object());
    dress();
}

void Move::onDestroy() {
    // A Move started later may have taken the pointer already, so it is cleared only while it is
    // still this one.
    if (instance_.get() == this) instance_.reset();
}

void Move::dress() {
    shirtno = getInt(keys::ShirtNo);
    pentno = getInt(keys::PentNo);
    hairno = getInt(keys::HairNo);
    // A hat is optional: with no saved key hatno keeps its value and no hat is put on.
    const bool hat = ds::Prefs::hasKey(keys::HatNo);
    if (hat) hatno = getInt(keys::HatNo);
    shoeno = getInt(keys::ShoeNo);
    wear(Shirts.get(), shirtno, keys::ShirtNo);
    wear(Pents.get(), pentno, keys::PentNo);
    wear(Hair.get(), hairno, keys::HairNo);
    if (hat) wear(Hats.get(), hatno, keys::HatNo);
    wear(Shoes1.get(), shoeno, keys::ShoeNo);
}

ds::CharacterController* Move::controller() const { return object().getComponent<ds::CharacterController>(); }

bool Move::IsGrounded() const {
    const ds::Vec3 feet = transform().position();
    // From just inside his feet, so the probe never starts below a floor he stands on.
    constexpr float lift = 0.02f;
    // The ray starts 0.02 above his feet and is 0.07 long, so it ends kGroundProbe below them.
    // With no physics world the list is empty and he counts as off the ground.
    for (const ds::RaycastHit& h : ds::PhysicsWorld::current()
                                       ? ds::PhysicsWorld::current()->raycastAll(feet + ds::Vec3(0, lift, 0), ds::Vec3(0, -1, 0), kGroundProbe + lift)
                                       : std::vector<ds::RaycastHit>{}) {
        if (h.collider->object().transform().isChildOf(transform())) continue;  // his own capsule
        return true;
    }
    return false;
}

void Move::fixedUpdate() {
    const float dt = ds::Time::fixedDeltaTime();
    const float g = std::abs(ds::Physics::gravity().y);
    const bool grounded = IsGrounded();
    // Fall speed builds up tick by tick, up to 50 m/s. With gravity 9.81 and a 0.02 s tick, the
    // first airborne tick gives about 0.196 m/s, a drop of some 4 mm.
    if (grounded) fall_ = 0;
    else fall_ = std::min(fall_ + g * dt, 50.f);
    // An input of 1 with a 0.02 s tick is a step of 0.04 m; -1 is the same step backwards. Only x
    // and z are used below, so a tilted forward axis cannot lift him.
    const ds::Vec3 walk = transform().forward() * (forwardValue * kWalkSpeed * dt);
    // On the ground the capsule is pressed down by the probe's length, so the sweep finds the
    // floor under it: that is what lets it step up stairs and follow them down.
    const ds::Vec3 motion(walk.x, grounded ? -kGroundProbe : -fall_ * dt, walk.z);
    if (ds::CharacterController* cc = controller()) {
        if (cc->move(motion)) fall_ = 0;
    } else {
        transform().setPosition(transform().position() + motion);
    }
}

void Move::update() {
    const ds::Input* in = ds::Input::current();
    if (!in) return;
    float want = (in->key(ds::Key::W) || in->key(ds::Key::Up) ? 1.f : 0.f) - (in->key(ds::Key::S) || in->key(ds::Key::Down) ? 1.f : 0.f);
    // A pad's left stick (or d-pad) pushed well forwards or back walks the same way.
    if (const float stick = in->padMove().y; want == 0 && std::abs(stick) > 0.5f) want = stick > 0 ? 1.f : -1.f;
    in->takeMovement();
    // The keys and the pad walk him only once the walk control is up, as a finger can.
    if (const GameManager* gm = GameManager::instance(); gm && !gm->countdownStarted) want = 0;
    if (want != keyWalk_) {
        keyWalk_ = want;
        PlayerWalk(want);
    }
}

void Move::PlayerWalk(float vertical) {
    GameManager& gm = manager();
    forwardValue = vertical;
    if (anim) anim->setBool(gm.holding ? "HoldWalk" : "Walk", vertical == 1.0f);
    if (TutDone) return;
    if (savedLevel() != 0) {
        gm.LeftRightBaloon->setActive(false);
    } else {
        gm.Baloon1->setActive(false);
        // The action hint's bubble comes up with the first step; until there is something to
        // pick up it says where to go rather than stand empty.
        gm.baloon2 = GameManager::writeBubble(*gm.Baloon2, "Follow the yellow arrow");
        gm.LeftRightBaloon->setActive(true);
        showTurnHint(*gm.LeftRightBaloon);
    }
    TutDone = true;
}

void Move::showTurnHint(ds::Object& bubble) {
    // The turning hint speaks of what the player walks with: a finger drags, keys and a pad turn.
    const ds::Input* in = ds::Input::current();
    if (!in || bubble.transform().childCount() == 0) return;
    auto* text = bubble.transform().child(0).object().getComponent<ds::LocalizedText>();
    if (!text) return;
    switch (in->lastDevice()) {
        case ds::InputDevice::Keyboard: text->setTerm("Turn with A and D or the arrow keys"); break;
        case ds::InputDevice::Gamepad: text->setTerm("Turn with the right stick"); break;
        case ds::InputDevice::Pointer: text->setTerm(kTurnByFinger); break;
    }
}

void Move::labelActionButton(ds::Object& button, const char* term) {
    for (std::size_t i = 0; i < button.transform().childCount(); ++i)
        if (auto* text = button.transform().child(i).object().getComponent<ds::LocalizedText>()) text->setTerm(term);
}

void Move::onTriggerEnter(ds::Collider& other) {
    ds::Object& vol = other.object();
    const std::string& tag = vol.tag();
    ds::log::info("{}", tag);
    GameManager& gm = manager();
    const int level = savedLevel();
    if (tag == "Son") {
        ds::log::info("Girl Entered");
        if (level == 0) baloon3 = GameManager::writeBubble(*gm.Baloon3, "Can you find my Book Father?");
    }
    if (tag == "Action") {
        if (isItem(vol.name())) baloon2 = GameManager::writeBubble(*gm.Baloon2, "Press Button to pick");
        colInfo = &other;
        labelActionButton(*gm.ActionBtn, "Pick Up");
        gm.ActionBtn->setActive(true);
    } else if (tag == "Finish") {
        // The same button puts the item down here; its label says so, as the bubble beside it does.
        labelActionButton(*gm.ActionBtn, "Place");
        if (level == 1 || level == 2 || level == 3 || level == 7 || level == 8 || level == 9) {
            baloon2 = GameManager::writeBubble(*gm.Baloon2, "Press to Place it");
            gm.Baloon3->setActive(false);
        }
        colInfo = &other;
        gm.ActionBtn->setActive(true);
    } else if (tag == "ActionFinal") {
        if (level == 1) {
            gm.ActionBtn->setActive(false);
            gm.ActionFinalBtn->setActive(true);
            gm.Baloon2->setActive(true);
        }
    } else if (tag == "EndPoint") {
        gm.LevelUpParticles();
        invoke(&Move::EndFunction, 3.f);
    } else if (tag == "Fire" || tag == "Car") {
        gm.showObjective("Press Button to use this Item");
        task2 = gm.task2;
        baloon2 = GameManager::writeBubble(*gm.Baloon2, "Press Button to use this Item");
        gm.ActionFinalBtn->setActive(true);
    }
}

void Move::onTriggerExit(ds::Collider& other) {
    const std::string& tag = other.object().tag();
    GameManager& gm = manager();
    if (tag == "Action") {
        gm.ActionBtn->setActive(false);
        gm.Baloon2->setActive(false);
    } else if (tag == "Son") {
        gm.Baloon3->setActive(false);
    } else if (tag == "Finish") {
        gm.Baloon2->setActive(false);
        gm.ActionBtn->setActive(false);
    } else if (tag == "ActionFinal") {
        if (savedLevel() == 1) {
            gm.ActionFinalBtn->setActive(false);
            gm.Baloon2->setActive(false);
        }
    } else if (tag == "Fire") {
        gm.Baloon2->setActive(false);
        gm.ActionFinalBtn->setActive(false);
    }
}

void Move::EndFunction() {
    GameManager& gm = manager();
    // Level 4 finds its objects by position under the level root: child 3 is hidden and child 1 is
    // the car, so the order of those children matters. A car without CarMove throws here, before
    // the level is completed.
    if (savedLevel() == 4) {
        ds::Transform& root = gm.levels->transform().child(4);
        root.child(3).object().setActive(false);
        ds::Object& car = root.child(1).object();
        if (auto* cm = car.getComponent<CarMove>()) cm->setEnabled(true);
        else throw ds::MissingReference(car.path() + " has no CarMove");
    }
    gm.LevelUpParticles();
    gm.LevelCompletefunction();
}

void Move::describe(ds::ClassInfo<Move>& c) {
    c.field("Shirts", &Move::Shirts)
        .field("Pents", &Move::Pents)
        .field("Hair", &Move::Hair)
        .field("Hats", &Move::Hats)
        .field("Shoes1", &Move::Shoes1)
        .field("Shoes2", &Move::Shoes2)
        .field("objects", &Move::objects)
        .field("shirtno", &Move::shirtno)
        .field("pentno", &Move::pentno)
        .field("hairno", &Move::hairno)
        .field("hatno", &Move::hatno)
        .field("shoeno", &Move::shoeno)
        .field("TutDone", &Move::TutDone)
        .field("forwardValue", &Move::forwardValue)
        .field("rb", &Move::rb)
        .field("anim", &Move::anim)
        .field("colInfo", &Move::colInfo)
        .field("pickpointRightHand", &Move::pickpointRightHand)
        .field("winParticles", &Move::winParticles)
        .field("task2", &Move::task2)
        .field("baloon2", &Move::baloon2)
        .field("baloon3", &Move::baloon3)
        .method("PlayerWalk", &Move::PlayerWalk)
        .method("EndFunction", &Move::EndFunction);
}
DS_REGISTER(Move)

// --- CarMove -------------------------------------------------------------------------------------

void CarMove::start() { world().destroy(object(), kLife); }

// Self space, so it backs along its own axis whichever way it stands: 5 m/s for 10 s is about 50
// m.
void CarMove::update() { transform().translate(ds::Vec3(0, 0, -kSpeed * ds::Time::deltaTime()), ds::Space::Self); }

void CarMove::describe(ds::ClassInfo<CarMove>& c) { c.inherits<ds::Behaviour>().field("audio", &CarMove::audio); }
DS_REGISTER(CarMove)
