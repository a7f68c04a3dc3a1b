// The chores' chain: the action button picks an item up or puts it down by the name of the volume
// the father entered last; the use button uses the carried item; delayed steps finish a pick or a
// put-down a moment later. Each level's chain switches its objects, volumes, markers and the arrow
// on from step to step and ends with the celebration and the level-complete call.
#include <array>
#include <string_view>

#include "family/arrow_look_at.hpp"
#include "family/game_manager.hpp"
#include "family/move.hpp"
#include "family/task_chain.hpp"
#include "family/things.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/services/nav_indicators.hpp"

namespace family {

namespace {

// Names must equal the scene objects' names, because the lookup compares them exactly. ActionFun
// and ActionWork write the flags and delays out as literals, so a changed flag or delay here has
// to be changed there too.
constexpr std::array<ItemKind, 10> kItems{{
    {"Book", false, "Pick", 1.5f},
    {"Pan", false, "Pick", 1.5f},
    {"Ps4", false, "Pick", 1.5f},
    {"Sponge", false, "Pick", 1.5f},
    {"Meat", false, "Pick", 1.5f},
    {"Bowl", true, "PickUp", 2.f},
    {"FireExting", true, "PickUp", 2.f},
    {"Plant", true, "PickUp", 2.f},
    {"Wheel", true, "PickUp", 2.f},
    {"Cat", true, "PickUp", 0.f},  // no hand-over step: the cat is in his arms by PickUpAnimFalse
}};

}  // namespace

const std::array<ItemKind, 10>& items() { return kItems; }

// Null is an ordinary answer: a put-down place such as "Finish" has no row, and that is how
// ActionFun tells a place from an item.
const ItemKind* itemKind(std::string_view name) {
    for (const ItemKind& k : kItems)
        if (name == k.name) return &k;
    return nullptr;
}

}  // namespace family

namespace {

// Throws with the object's path instead of returning null, so callers can use the reference
// unchecked and a wrongly wired scene names the culprit.
template <class C>
C& need(ds::Object& o) {
    C* c = o.getComponent<C>();
    if (!c) throw ds::MissingReference(o.path() + " has no " + C::kClassName);
    return *c;
}

// The volume of a target or place: its trigger collider.
ds::Collider& volumeOf(ds::Object& o) {
    // Solid colliders are passed over; with several triggers the first one listed wins.
    for (ds::Collider* c : o.getComponents<ds::Collider>())
        if (c->isTrigger()) return *c;
    throw ds::MissingReference(o.path() + " has no trigger volume");
}

ds::Object& child(ds::Object& o, std::size_t i) { return o.transform().child(i).object(); }

void nav(ds::Object& o, bool on) { need<ds::NavIndicator>(o).setEnabled(on); }

// A scene without an arrow is allowed: the call then does nothing, and the chain goes on.
void arrowTo(ds::Object& o) {
    if (ArrowLookAt* a = ArrowLookAt::instance()) a->Target = &o;
}

// The father is required, unlike the arrow, so the helpers and steps below can use the result
// without a null check.
Move& father() {
    Move* m = Move::instance();
    if (!m) throw ds::MissingReference("the father's controller has not started");
    return *m;
}

// Clears every filled slot at once, so callers need not know which item is in his hands.
void hideHeldModels() {
    for (auto& h : father().objects)
        if (h) h->setActive(false);
}

ds::Object& handPoint(std::size_t k) {
    Move& m = father();
    if (!m.pickpointRightHand) throw ds::MissingReference("the father has no right-hand pick point");
    return child(*m.pickpointRightHand, k);
}

// A delayed step's own item or place, or the remembered volume's object for a call without one.
ds::Object* ownOrRemembered(ds::Object* own) {
    if (own) return own;
    ds::Collider* c = father().colInfo.get();
    return c ? &c->object() : nullptr;
}

ds::Value refTo(ds::Object& o) { return ds::RefValue{o.instanceId()}; }

}  // namespace

ds::Object& GameManager::targetObject(int n) const { return target(n).object(); }

void GameManager::scheduleEnd(float particles, float complete) {
    // The level pays once: a repeated last step (the friend's hand-over again, a use button shown
    // again on re-entering its volume) must not celebrate and complete a second time.
    if (endScheduled) return;
    // Set before anything is started, so a second call returns early even while the first
    // celebration is still waiting.
    endScheduled = true;
    // Zero celebrates at once, a positive time later, and a negative time would skip the
    // celebration. Both delays count from this call: scheduleEnd(1.5f, 4.f) celebrates at 1.5 s
    // and completes at 4 s, that is 2.5 s after the celebration.
    if (particles == 0) LevelUpParticles();
    else if (particles > 0) invoke(&GameManager::LevelUpParticles, particles);
    invoke(&GameManager::LevelCompletefunction, complete);
}

void GameManager::ActionFun() {
    // The remembered volume decides everything a press does; with none remembered the press is
    // ignored.
    ds::Collider* vol = father().colInfo.get();
    if (!vol) return;
    ds::Object& it = vol->object();
    const std::string& name = it.name();
    const family::ItemKind* kind = family::itemKind(name);

    // One-hand items: the next place is opened at the press, while the item itself changes hands
    // 1.5 s later in ActionWork.
    if (kind && !kind->twoArm) {
        nav(it, false);
        anim->setBool("Pick", true);
        invoke("ActionWork", 1.5f, refTo(it));
        ActionBtn->setActive(false);
        Baloon2->setActive(false);
        if (name == "Book") {
            // The book has no place to go to. The celebration falls due together with the
            // hand-over at 1.5 s, and the level completes at 4 s.
            scheduleEnd(1.5f, 4.f);
        } else if (name == "Pan") {
            child(it, 0).setActive(false);
            baloon3 = writeBubble(*Baloon3, "Place it on the stove");
            showObjective("Now Place it on the Stove");
            ds::Object& stove = targetObject(2);
            stove.setActive(true);
            nav(stove, true);
            arrowTo(stove);
        } else if (name == "Ps4") {
            baloon3 = writeBubble(*Baloon3, "Give it to your Friend Outside");
            showObjective("Now Give it to your Frind Outside");
            ds::Object& friendPlace = targetObject(2);
            volumeOf(friendPlace).setEnabled(true);
            nav(friendPlace, true);
            arrowTo(friendPlace);
        } else if (name == "Sponge") {
            baloon3 = writeBubble(*Baloon3, "Now use Sponge on Car to Clean it");
            showObjective("Now use Sponge on Car to Clean it");
            ds::Object& car = targetObject(1);
            // The sponge's goal is marked by a tag; unlike the friend and the grill, its volume is
            // not switched on here.
            car.setTag("Car");
            arrowTo(car);
            nav(car, true);
        } else if (name == "Meat") {
            baloon3 = writeBubble(*Baloon3, "Now Find Grill to make Bbq");
            showObjective("Now Find Grill to make Bbq");
            ds::Object& grill = targetObject(2);
            volumeOf(grill).setEnabled(true);
            nav(grill, true);
            arrowTo(grill);
        }
        return;
    }

    if (kind) {
        nav(it, false);
        Baloon2->setActive(false);
        ActionBtn->setActive(false);
        anim->setBool("PickUp", true);
        if (name == "Bowl") {
            showObjective("Take Food to your Pet in Lawn");
            ds::Object& pet = targetObject(2);
            arrowTo(pet);
            volumeOf(pet).setEnabled(true);
            nav(pet, true);
        } else if (name == "Wheel") {
            showObjective("Take it and place it on the Car");
            ds::Object& car = targetObject(3);
            volumeOf(car).setEnabled(true);
            nav(car, true);
            arrowTo(car);
        } else if (name == "Cat") {
            // The cat leaves the world at 1.85 s, just before PickUpAnimFalse shows the father's
            // own child object at 2 s, so the two are not seen together.
            world().destroy(it, 1.85f);
            invoke(&GameManager::PickUpAnimFalse, 2.f);
        } else if (name == "Plant") {
            // PlantPlaced counts finished put-downs: the first plant reads 0 and goes to spot 0,
            // the second reads 1 and goes to spot 1.
            ds::Object& spot = child(targetObject(2), PlantPlaced <= 0 ? 0 : 1);
            arrowTo(spot);
            volumeOf(spot).setEnabled(true);
            nav(spot, true);
            showObjective("Take And place it on 1st Floor");
        } else if (name == "FireExting") {
            showObjective("Now Use extinguisher over Fire");
            ds::Object& fire = targetObject(1);
            volumeOf(fire).setEnabled(true);
            nav(fire, true);
            arrowTo(fire);
        }
        // The cat is destroyed before 2 s, so ActionWork would have no item to work on;
        // PickUpAnimFalse clears the flag and sets holding in its place.
        if (name != "Cat") invoke("ActionWork", 2.f, refTo(it));
        return;
    }

    // From here on the volume is a put-down place. Names that are neither an item nor "Finish" do
    // nothing.
    if (name != "Finish") return;
    ds::Object& place = it;
    Baloon3->setActive(false);
    showObjective("press button to Place it!");
    switch (currentLevel) {
        case 2: {
            // Child 1 of the right-hand point takes over the place's position and rotation, so
            // what it carries appears where the place is.
            ds::Transform& drop = handPoint(1).transform();
            drop.setPosition(place.transform().position());
            drop.setRotation(place.transform().rotation());
            Baloon2->setActive(false);
            ActionBtn->setActive(false);
            anim->setBool("Drop", true);
            scheduleEnd(1.5f, 3.f);
            break;
        }
        case 3:
            hideHeldModels();
            // The held thing is optional: without the component or its handle the hand-over still
            // runs to the end. The animator below is required and throws when absent.
            if (Things* t = place.getComponent<Things>(); t && t->Thing) t->Thing->setActive(true);
            need<ds::Animator>(place).setBool("FriendHold", true);
            Baloon2->setActive(false);
            scheduleEnd(1.5f, 4.f);
            break;
        case 7:
            commonPutDown(place);
            // PlantPlaced still has its old value here, because AnimFalse raises it a second
            // later. The first put-down therefore reads 0 and points to the second plant, and the
            // next reads 1 and ends the level.
            if (PlantPlaced < 1) {
                showObjective("Now Go Outside and pick other Plant");
                // The first plant has left the garden; the second one is what is left to fetch.
                ds::Object& next = child(targetObject(1), 1);
                arrowTo(next);
                nav(next, true);
            } else {
                scheduleEnd(1.f, 3.f);
            }
            invoke("AnimFalse", 1.f, refTo(place));
            break;
        case 8:
            commonPutDown(place);
            // Level 8 uses the same counter for two different loads: at 0 the put-down opens the
            // tyre step, and at 1 the wheel goes onto the car and the level ends.
            if (PlantPlaced < 1) {
                ds::Object& tyre = targetObject(2);
                tyre.setActive(true);
                showObjective("Now Find Tyre and repair your Car");
                arrowTo(tyre);
                nav(tyre, true);
                baloon3 = writeBubble(*Baloon3, "Now Find Tyre and place it on the Car");
                child(place, 1).setActive(false);
                // Undoes PickUpAnimFalse, which switched this child on when the cat was picked up.
                child(*player, 0).setActive(false);
            } else {
                holding = false;
                hideHeldModels();
                child(targetObject(3), 0).setActive(true);
                // The celebration comes at 0.5 s, HoldAnimFalse tidies up at 1 s, and completion
                // follows at 1.5 s; keep the tidying ahead of the completion when changing these
                // times.
                scheduleEnd(0.5f, 1.5f);
            }
            invoke("HoldAnimFalse", 1.f, refTo(place));
            break;
        case 9:
            child(targetObject(1), 0).setActive(true);
            child(targetObject(1), 1).setActive(true);
            child(targetObject(2), 0).setActive(true);
            ActionBtn->setActive(false);
            scheduleEnd(1.5f, 3.f);
            // The list needs at least nine entries for slot 8 to exist; a shorter list or an empty
            // slot is skipped.
            if (father().objects.size() > 8 && father().objects[8]) father().objects[8]->setActive(false);
            break;
        // The remaining levels do not end at the put-down: Finish brings up the use button, and
        // ActionFinal ends them.
        default: Finish(); break;
    }
}

// Closes the place at once, while the Drop flag stays set until AnimFalse or HoldAnimFalse clears
// it a second later. A place without a trigger throws here.
void GameManager::commonPutDown(ds::Object& place) {
    anim->setBool("Drop", true);
    Baloon2->setActive(false);
    volumeOf(place).setEnabled(false);
    nav(place, false);
}

void GameManager::ActionWork(ds::Object* item) {
    // The item of the press that scheduled this step: by now the remembered volume may be the
    // next place, which the father can reach within the delay.
    ds::Object* it = ownOrRemembered(item);
    if (!it) return;
    const family::ItemKind* kind = family::itemKind(it->name());
    // An item that has already left the world (the level moved on without waiting for the hands)
    // puts nothing into them.
    if (it->activeSelf()) {
        // The hand model is found by name, so each model in the father's list must be called
        // exactly like the item it stands for. Several models with one name would all be shown.
        for (auto& held : father().objects)
            if (held && held->name() == it->name()) held->setActive(true);
    }
    // Only the triggers go; solid colliders stay on the item. Once they are gone volumeOf throws
    // for this item, so later steps must not ask for its volume.
    for (ds::Collider* c : it->getComponents<ds::Collider>())
        if (c->isTrigger()) world().destroy(*c);
    // Clears the flag that ActionFun set, so both must agree on the item's kind. An object without
    // a row is treated as a one-hand item and leaves holding alone.
    if (kind && kind->twoArm) {
        anim->setBool("PickUp", false);
        holding = true;
    } else {
        anim->setBool("Pick", false);
    }
    // Comes last because the test above reads the item's active state; hiding it earlier would
    // leave the hands empty.
    it->setActive(false);
}

void GameManager::Finish() {
    ds::Collider* vol = father().colInfo.get();
    // The entered place is hidden before target 2 is shown. Should they be the same object, it
    // ends up visible; the reverse order would hide it.
    if (vol) vol->object().setActive(false);
    ds::Object& use = targetObject(2);
    use.setActive(true);
    nav(use, true);
    ActionFinalBtn->setActive(true);
    targetObject(1).setActive(false);
    handPoint(1).setActive(false);
    showObjective("Press Button to use this Item");
    baloon2 = writeBubble(*Baloon2, "Press Button to use this Item");
    ActionBtn->setActive(false);
    hideHeldModels();
    if (currentLevel == 1) {
        volumeOf(child(*levels, 1).transform().child(2).object()).setEnabled(false);
        ActionBtn->setActive(false);
        targetObject(3).setActive(true);
    }
}

// Levels 5 and 6 celebrate 2 s after the press and the others at once, but completion comes at 4 s
// for them all.
void GameManager::ActionFinal() {
    if (currentLevel == 5) {
        Baloon2->setActive(false);
        ActionFinalBtn->setActive(false);
        targetObject(2).setActive(true);
        scheduleEnd(2.f, 4.f);
    } else if (currentLevel == 6) {
        ActionFinalBtn->setActive(false);
        Baloon2->setActive(false);
        Baloon3->setActive(false);
        anim->setBool("Clean", true);
        targetObject(2).setActive(true);
        scheduleEnd(2.f, 4.f);
    } else {
        ActionBtn->setActive(false);
        Baloon2->setActive(false);
        child(targetObject(2), 1).setActive(true);
        anim->setBool("Pick", true);
        scheduleEnd(0.f, 4.f);  // the celebration at once
    }
    // In the last branch above the use button stays on screen except in level 1, so further
    // presses can arrive here.
    if (currentLevel == 1) ActionFinalBtn->setActive(false);
}

void GameManager::AnimFalse(ds::Object* place) {
    hideHeldModels();
    anim->setBool("Drop", false);
    ds::Object* p = ownOrRemembered(place);
    if (p) child(*p, 0).setActive(true);
    // Read before the counter goes up: after the first plant (0) the second plant's volume opens,
    // and after the second (1) nothing more does.
    if (PlantPlaced <= 0) volumeOf(child(targetObject(1), 1)).setEnabled(true);
    if (p) volumeOf(*p).setEnabled(false);
    ActionBtn->setActive(false);
    holding = false;
    // Moves ActionFun on to the second spot and the closing put-down, so it must stay after the
    // test above.
    ++PlantPlaced;
}

// The cat's counterpart of ActionWork: it shows the father's own child object instead of a hand
// model, then opens the car as the next place.
void GameManager::PickUpAnimFalse() {
    child(*player, 0).setActive(true);
    ds::Object& car = targetObject(1);
    car.setActive(true);
    nav(car, true);
    arrowTo(car);
    anim->setBool("PickUp", false);
    holding = true;
}

void GameManager::HoldAnimFalse(ds::Object* place) {
    ActionBtn->setActive(false);
    anim->setBool("Drop", false);
    ds::Object* p = ownOrRemembered(place);
    if (p) child(*p, 0).setActive(true);
    if (PlantPlaced < 1) {
        volumeOf(targetObject(2)).setEnabled(true);
        child(targetObject(0), 0).setActive(true);
    }
    // The wheel is on the car now, so out of his arms, the first one too (his child 0, hidden at
    // the put-down, is where the cat rides in this scene, not the wheel).
    hideHeldModels();
    if (p) volumeOf(*p).setEnabled(false);
    ActionBtn->setActive(false);
    holding = false;
    ++PlantPlaced;
}
