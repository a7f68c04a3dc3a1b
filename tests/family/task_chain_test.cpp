// The chores' chain on the real scene: the items' table, every level's chain to its win, the use
// steps, the two-placement levels and the mends (one payment, one outcome, delayed steps on their
// own item or place, the second plant's arrow).
#include <gtest/gtest.h>

#include "chain_rig.hpp"
#include "family/task_chain.hpp"
#include "family/things.hpp"
#include "platform/render/mesh_renderer.hpp"

using family_test::ChainRig;
using namespace ds;

namespace {

// Tells where an item stands in the scene. {4, 2, 0} is child 0 of target 2 in level 4, and {0, 1,
// -1} is target 1 of level 0 itself.
struct ItemCase {
    int level;
    int target;
    int child;  // -1: the target itself
};

// A name that matches none of the tests gets the place of the meat. An item added to the table
// without a line here is therefore looked for in level 9, and the name check in the test below
// stops on it.
ItemCase where(const std::string& item) {
    if (item == "Book") return {0, 1, -1};
    if (item == "Pan") return {1, 1, -1};
    if (item == "Bowl") return {2, 1, -1};
    if (item == "Ps4") return {3, 1, -1};
    if (item == "Cat") return {4, 2, 0};
    if (item == "FireExting") return {5, 3, -1};
    if (item == "Sponge") return {6, 3, -1};
    if (item == "Plant") return {7, 1, 0};
    if (item == "Wheel") return {8, 1, -1};
    return {9, 3, -1};  // Meat
}

Object& at(ChainRig& r, int target, int child) { return child < 0 ? r.target(target) : r.target(target, child); }

}  // namespace

TEST(FamilyChain, EveryItemIsTakenWithItsFlagAfterItsDelayAndInItsArmsOrHand) {
    const auto& table = family::items();
    ASSERT_EQ(table.size(), 10u);
    for (const family::ItemKind& k : table) {
        SCOPED_TRACE(k.name);
        const ItemCase c = where(k.name);
        ChainRig r(c.level);
        Object& item = at(r, c.target, c.child);
        ASSERT_EQ(item.name(), k.name);
        ASSERT_TRUE(ChainRig::marker(item));
        r.pressAt(item);
        // The flag goes up with the press and comes down when the item has been taken. Only the
        // item changes hands later, after its delay.
        EXPECT_TRUE(r.flag(k.flag));
        EXPECT_FALSE(r.marker(item));
        EXPECT_FALSE(r.gm->ActionBtn->activeSelf());
        EXPECT_FALSE(r.gm->Baloon2->activeSelf());
        // The cat takes another path from the other items: no "ActionWork" call is pending after
        // the press. At 1.9 s he is not holding it yet, and by 2.05 s it shows as the first child
        // of the player.
        if (std::string(k.name) == "Cat") {
            EXPECT_FALSE(r.gm->isInvoking("ActionWork"));  // the arms are filled by PickUpAnimFalse
            r.seconds(1.8f);
            EXPECT_TRUE(item.activeSelf());
            r.seconds(0.1f);
            r.frames(1);
            EXPECT_FALSE(r.gm->holding);
            r.seconds(0.15f);
            EXPECT_TRUE(r.gm->player->transform().child(0).object().activeSelf());  // the cat in his arms
        } else {
            // The item is checked 0.1 s before its delay ends and, after the next wait, 0.05 s
            // past it. The change from the scene to his hand must fall between the two.
            r.seconds(k.delay - 0.1f);
            EXPECT_TRUE(item.activeSelf());
            EXPECT_FALSE(r.held(k.name)->activeSelf());
            r.seconds(0.15f);
            EXPECT_FALSE(item.activeSelf());
            EXPECT_TRUE(r.held(k.name)->activeSelf());
            EXPECT_EQ(item.getComponent<Collider>(), nullptr);  // its volume is gone for good
        }
        EXPECT_FALSE(r.flag(k.flag));
        // Only an item that takes both arms sets holding, which is also what makes him walk with
        // the carrying animation.
        EXPECT_EQ(r.gm->holding, k.twoArm);
    }
    EXPECT_EQ(family::itemKind("Lamp"), nullptr);
}

// Each level played through its chain by its volumes and buttons; the last press starts the clock
// of its celebration and its level-complete call.
struct LevelEnd {
    int level;
    float celebration;  // seconds after the last press (or the end point)
    // Counted from the same press as the celebration, not from the celebration. Level 5 has 2 and
    // 4, so its win comes 2 s after the celebration starts.
    float complete;
};

// Stops straight after the last press with no wait of its own, because the callers measure the
// delays from that moment. The waits between the steps give each item time to reach his hand, or
// each put-down time to finish, before the next press.
void playToLastStep(ChainRig& r, int level) {
    switch (level) {
        case 0:
            r.enter(r.target(2));
            EXPECT_TRUE(r.gm->Baloon3->activeSelf());
            r.pressAt(r.target(1));
            break;
        case 1:
            r.pressAt(r.target(1));
            r.seconds(1.6f);
            r.pressAt(r.target(2));
            // This level needs one more step than a put-down: the pan is placed on target 2 and
            // then used from the volume of target 3.
            r.enter(r.target(3));
            r.use();
            break;
        case 2:
            r.pressAt(r.target(1));
            r.seconds(2.1f);
            r.pressAt(r.target(2));
            break;
        case 3:
            r.pressAt(r.target(1));
            r.seconds(1.6f);
            r.pressAt(r.target(2));
            break;
        case 4:
            r.pressAt(r.target(2, 0));
            r.seconds(2.1f);
            EXPECT_TRUE(r.target(1).activeSelf());
            EXPECT_EQ(r.arrow(), &r.target(1));
            // The level ends by reaching a volume, so entering it takes the place of the last
            // press and starts the same clocks.
            r.enter(r.target(1, 0));  // the end point by the car
            break;
        case 5:
            r.pressAt(r.target(3));
            r.seconds(2.1f);
            r.enter(r.target(1));
            r.use();
            break;
        case 6:
            r.pressAt(r.target(3));
            r.seconds(1.6f);
            EXPECT_EQ(r.target(1).tag(), "Car");
            r.enter(r.target(1));
            r.use();
            break;
        case 7:
            // Two plants, each with its own place. The 2.1 s follow a pick and the 1.1 s a
            // put-down, whose step comes 1 s after the press and opens the second plant's volume.
            r.pressAt(r.target(1, 0));
            r.seconds(2.1f);
            r.pressAt(r.target(2, 0));
            r.seconds(1.1f);
            r.pressAt(r.target(1, 1));
            r.seconds(2.1f);
            r.pressAt(r.target(2, 1));
            break;
        case 8:
            r.pressAt(r.target(1));
            r.seconds(2.1f);
            // Both wheels go to the same target, unlike the plants. Its volume is closed after the
            // first and opened again when the second is picked.
            r.pressAt(r.target(3));
            r.seconds(1.1f);
            r.pressAt(r.target(2));
            r.seconds(2.1f);
            r.pressAt(r.target(3));
            break;
        case 9:
            r.pressAt(r.target(3));
            r.seconds(1.6f);
            r.pressAt(r.target(2));
            break;
        // FAIL() needs a function that returns void, and it leaves only this function. The test
        // that called it carries on.
        default: FAIL();
    }
}

TEST(FamilyChain, EveryLevelCelebratesAndCompletesAfterItsDelays) {
    const LevelEnd ends[] = {{0, 1.5f, 4}, {1, 0, 4}, {2, 1.5f, 3}, {3, 1.5f, 4}, {4, 0, 3},
                             {5, 2, 4},    {6, 2, 4}, {7, 1, 3},    {8, 0.5f, 1.5f}, {9, 1.5f, 3}};
    for (const LevelEnd& e : ends) {
        SCOPED_TRACE("level " + std::to_string(e.level));
        ChainRig r(e.level);
        playToLastStep(r, e.level);
        // Level 0 is checked at 1.45 s and 1.55 s around its celebration at 1.5 s, then at 3.95 s
        // and 4.05 s around its win at 4 s. A level with celebration 0 skips this block, so level
        // 1 is checked at 3.9 s and 4 s.
        if (e.celebration > 0) {
            EXPECT_FALSE(r.celebrating());
            r.seconds(e.celebration - 0.05f);
            EXPECT_FALSE(r.celebrating());
            r.seconds(0.1f);
        }
        EXPECT_TRUE(r.celebrating());
        if (e.level == 6) {
            // The clean car: its body now draws the scene's clean material.
            auto* body = r.target(1, 0).getComponent<MeshRenderer>();
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->material.get(), r.gm->carMat.get());
            // Two null pointers would also be equal, so the check before this one proves nothing
            // without it.
            EXPECT_NE(body->material.get(), nullptr);
        }
        if (e.level == 5) {
            EXPECT_FALSE(r.target(1).activeSelf());  // the fire is out
        }
        r.seconds(e.complete - e.celebration - 0.1f);
        EXPECT_FALSE(r.won());
        r.seconds(0.1f);
        EXPECT_TRUE(r.won());
        r.gm->ActionFun();  // a late press changes nothing
        r.seconds(5);
        // 400 is what a first completion leaves with no points stored. A second payment would add
        // 200 and show as 600.
        EXPECT_EQ(r.store->getInt("Points"), 400);
        EXPECT_EQ(r.store->getInt("UnlockedLevel"), e.level + 1);
    }
}

TEST(FamilyChain, ThePanGoesOnTheStoveAndIsUsedThere) {
    ChainRig r(1);
    Object &pan = r.target(1), &stove = r.target(2), &use = r.target(3);
    EXPECT_FALSE(stove.activeSelf());
    r.pressAt(pan);
    // The child disappears at the press, while the pan object itself stays on. It is switched off
    // only when the pan is put down, as the checks after the put-down show.
    EXPECT_FALSE(pan.transform().child(0).object().activeSelf());  // the pan leaves the island at once
    EXPECT_EQ(r.gm->task2, "Now Place it on the Stove");
    EXPECT_TRUE(r.gm->Baloon3->activeSelf());
    EXPECT_TRUE(stove.activeSelf());
    EXPECT_TRUE(ChainRig::marker(stove));
    EXPECT_EQ(r.arrow(), &stove);
    r.seconds(1.6f);
    EXPECT_TRUE(r.held("Pan")->activeSelf());

    r.enter(stove);
    EXPECT_EQ(r.mv->baloon2, "Press to Place it");
    // The same button picks and places. What it does is decided by the volume entered last, so the
    // stove has to be entered before this call.
    r.gm->ActionFun();  // Finish
    // The stove must stay on with only its volume off, because its child 1 shows the pan cooking
    // after the use step. Switching the whole object off would hide that too.
    EXPECT_TRUE(stove.activeSelf());
    EXPECT_FALSE(ChainRig::volumeOn(stove));
    EXPECT_FALSE(pan.activeSelf());
    EXPECT_FALSE(r.held("Pan")->activeSelf());
    EXPECT_TRUE(use.activeSelf());
    EXPECT_TRUE(r.gm->ActionFinalBtn->activeSelf());
    EXPECT_FALSE(r.gm->ActionBtn->activeSelf());
    EXPECT_EQ(r.gm->task2, "Press Button to use this Item");
    EXPECT_EQ(r.gm->baloon2, "Press Button to use this Item");
    // The use volume: entering shows the use button and the hint, leaving hides them.
    r.leave(stove);
    // The use button is already showing from the put-down. Entering, leaving and entering again
    // shows that the volume controls it from here on.
    r.enter(use);
    EXPECT_TRUE(r.gm->ActionFinalBtn->activeSelf());
    EXPECT_TRUE(r.gm->Baloon2->activeSelf());
    r.leave(use);
    EXPECT_FALSE(r.gm->ActionFinalBtn->activeSelf());
    EXPECT_FALSE(r.gm->Baloon2->activeSelf());
    r.enter(use);
    r.use();
    EXPECT_TRUE(stove.transform().child(1).object().activeSelf());  // the pan cooking
    EXPECT_TRUE(r.flag("Pick"));
    EXPECT_TRUE(r.celebrating());
    EXPECT_FALSE(r.gm->ActionFinalBtn->activeSelf());
    r.seconds(4.05f);
    EXPECT_TRUE(r.won());
}

TEST(FamilyChain, APlaceNamedFinishInTheUseLevelsShowsTheUseButton) {
    for (int level : {0, 4, 5, 6}) {
        SCOPED_TRACE("level " + std::to_string(level));
        ChainRig r(level);
        // The place is made as a sibling of target 0, so it stands among the level's own objects
        // and not at the root of the world.
        Object& place = r.world->createObject("Finish", &r.target(0).transform().parent()->object().transform());
        place.setTag("Finish");
        auto* box = place.addComponent<BoxCollider>();
        box->setIsTrigger(true);
        r.enter(place);
        EXPECT_TRUE(r.gm->ActionBtn->activeSelf());
        EXPECT_FALSE(r.gm->Baloon2->activeSelf());  // no hint in these levels
        r.gm->ActionFun();
        // Here the place itself is switched off, unlike the stove in level 1, which stays on and
        // loses only its volume.
        EXPECT_FALSE(place.activeSelf());
        EXPECT_TRUE(r.gm->ActionFinalBtn->activeSelf());
        EXPECT_FALSE(r.gm->ActionBtn->activeSelf());
        EXPECT_TRUE(r.target(2).activeSelf());
        EXPECT_FALSE(r.target(1).activeSelf());
        EXPECT_EQ(r.gm->task2, "Press Button to use this Item");
        // The use step is called without entering a use volume first. It goes by the level being
        // played, and the win follows 4 s later in each of these four.
        r.gm->ActionFinal();  // the use step of the level
        r.seconds(4.1f);
        EXPECT_TRUE(r.won());
    }
}

TEST(FamilyChain, ThePlantsFirstAndSecondPlacesAndTheWheelsReadTheCountBeforeTheStep) {
    {
        ChainRig r(7);
        Object &plant1 = r.target(1, 0), &plant2 = r.target(1, 1), &place1 = r.target(2, 0), &place2 = r.target(2, 1);
        EXPECT_EQ(r.arrow(), &plant1);
        EXPECT_FALSE(ChainRig::volumeOn(plant2));
        r.pressAt(plant1);
        EXPECT_EQ(r.arrow(), &place1);
        EXPECT_TRUE(ChainRig::volumeOn(place1));
        // The second place stays closed until the second plant is picked, so the first plant
        // cannot be put there.
        EXPECT_FALSE(ChainRig::volumeOn(place2));
        EXPECT_EQ(r.gm->task2, "Take And place it on 1st Floor");
        r.seconds(2.1f);
        EXPECT_TRUE(r.gm->holding);
        r.pressAt(place1);
        EXPECT_EQ(r.gm->PlantPlaced, 0);  // raised by the step 1 s later
        EXPECT_EQ(r.gm->task2, "Now Go Outside and pick other Plant");
        EXPECT_TRUE(r.flag("Drop"));
        EXPECT_FALSE(ChainRig::volumeOn(place1));
        r.seconds(1.05f);
        EXPECT_EQ(r.gm->PlantPlaced, 1);
        EXPECT_TRUE(place1.transform().child(0).object().activeSelf());  // the plant stands there
        EXPECT_FALSE(r.gm->holding);
        EXPECT_FALSE(r.flag("Drop"));
        EXPECT_TRUE(ChainRig::volumeOn(plant2));
        EXPECT_FALSE(r.celebrating());
        r.pressAt(plant2);
        EXPECT_EQ(r.arrow(), &place2);
        EXPECT_TRUE(ChainRig::volumeOn(place2));
        r.seconds(2.1f);
        r.pressAt(place2);
        // The press sees the count before its own step: 0 for the first plant and 1 for the
        // second. That is how it tells them apart, and the step 1 s later raises the count.
        // Raising it at the press would make the first plant look like the last.
        EXPECT_EQ(r.gm->PlantPlaced, 1);
        r.seconds(1.05f);
        EXPECT_EQ(r.gm->PlantPlaced, 2);
        EXPECT_TRUE(r.celebrating());
        EXPECT_TRUE(place2.transform().child(0).object().activeSelf());
    }
    {
        ChainRig r(8);
        Object &wheel = r.target(1), &tyre = r.target(2), &car = r.target(3);
        EXPECT_FALSE(tyre.activeSelf());
        r.pressAt(wheel);
        EXPECT_EQ(r.gm->task2, "Take it and place it on the Car");
        EXPECT_EQ(r.arrow(), &car);
        EXPECT_TRUE(ChainRig::volumeOn(car));
        r.seconds(2.1f);
        r.pressAt(car);
        EXPECT_EQ(r.gm->PlantPlaced, 0);
        // The second wheel appears at the press, but its volume opens only with the step 1 s
        // later. In between he can see where to go but cannot pick it up.
        EXPECT_TRUE(tyre.activeSelf());
        EXPECT_EQ(r.arrow(), &tyre);
        EXPECT_EQ(r.gm->task2, "Now Find Tyre and repair your Car");
        EXPECT_EQ(r.gm->baloon3, "Now Find Tyre and place it on the Car");
        EXPECT_FALSE(car.transform().child(1).object().activeSelf());  // the flat tyre is off
        EXPECT_FALSE(ChainRig::volumeOn(tyre));
        r.seconds(1.05f);
        EXPECT_EQ(r.gm->PlantPlaced, 1);
        EXPECT_FALSE(r.held("Wheel")->activeSelf()) << "the first wheel is on the car, not in his arms";
        EXPECT_TRUE(ChainRig::volumeOn(tyre));
        EXPECT_TRUE(r.target(0, 0).activeSelf());
        EXPECT_TRUE(car.transform().child(0).object().activeSelf());
        EXPECT_FALSE(ChainRig::volumeOn(car));
        r.pressAt(tyre);
        EXPECT_TRUE(ChainRig::volumeOn(car));
        r.seconds(2.1f);
        r.pressAt(car);
        // With the second wheel his arms are empty at the press itself, before the delayed step
        // has run.
        EXPECT_FALSE(r.gm->holding);
        EXPECT_FALSE(r.held("Wheel")->activeSelf());
        // After the second wheel the celebration comes at 0.5 s, the count at 1 s and the win at
        // 1.5 s. The checks stand at 0.55, 1.05 and 1.55 s, so for a moment he celebrates while
        // the count is still 1.
        r.seconds(0.55f);
        EXPECT_TRUE(r.celebrating());
        EXPECT_EQ(r.gm->PlantPlaced, 1);
        r.seconds(0.5f);
        EXPECT_EQ(r.gm->PlantPlaced, 2);
        r.seconds(0.5f);
        EXPECT_TRUE(r.won());
    }
}

TEST(FamilyChain, APressOnAnythingButAnItemOrAPlaceDoesNothing) {
    ChainRig r(0);
    r.gm->ActionFun();  // nothing remembered yet
    Object& lamp = r.world->createObject("Lamp", &r.target(0).transform().parent()->object().transform());
    // The tag alone brings up the action button. The name is what makes an item, so "Lamp" gets no
    // hint and a press on it is ignored.
    lamp.setTag("Action");
    lamp.addComponent<BoxCollider>()->setIsTrigger(true);
    r.enter(lamp);
    EXPECT_TRUE(r.gm->ActionBtn->activeSelf());
    EXPECT_FALSE(r.gm->Baloon2->activeSelf());
    r.gm->ActionFun();
    // Taking a real item hides the button, so its staying visible is a sign that nothing was
    // taken.
    EXPECT_TRUE(r.gm->ActionBtn->activeSelf());
    EXPECT_FALSE(r.flag("Pick"));
    EXPECT_FALSE(r.gm->isInvoking("ActionWork"));
    EXPECT_FALSE(r.gm->isInvoking("LevelCompletefunction"));
}

// --- Mends -------------------------------------------------------------------------------------

TEST(FamilyChainMends, ALevelPaysOnceHoweverOftenItsLastStepIsRepeated) {
    struct Case {
        int level;
        // Runs half a second after the last step, while the win of the first press is still
        // pending. A repeat that asked for a second win would therefore overlap with the first.
        std::function<void(ChainRig&)> repeat;
    };
    const Case cases[] = {
        {3, [](ChainRig& r) { r.pressAt(r.target(2)); }},  // the button stays shown at the friend
        {0, [](ChainRig& r) { r.leave(r.target(1)); r.pressAt(r.target(1)); }},
        {6, [](ChainRig& r) { r.enter(r.target(1)); r.use(); }},
        {9, [](ChainRig& r) { r.leave(r.target(2)); r.pressAt(r.target(2)); }},
        {4, [](ChainRig& r) { r.leave(r.target(1, 0)); r.enter(r.target(1, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ChainRig r(c.level);
        playToLastStep(r, c.level);
        r.seconds(0.5f);
        c.repeat(r);
        r.seconds(4.5f);
        EXPECT_TRUE(r.won());
        // Whatever freezes the win panel, the next load sets time going again before it happens.
        r.world->setTimeScale(1);
        // With time running again, a second completion left pending would now come due and raise
        // the points from 400 to 600.
        r.seconds(5);
        EXPECT_EQ(r.store->getInt("Points"), 400);
        EXPECT_EQ(r.store->getInt("UnlockedLevel"), c.level + 1);
    }
}

TEST(FamilyChainMends, AWinThatArrivesAfterTheTimeOutIsTheOnlyPanelShown) {
    ChainRig r(0);
    r.seconds(5 + 118.5f);  // the countdown shows 1
    EXPECT_FALSE(r.gm->gameOverDailog->activeSelf());
    // Pressed with about 1.5 s of the 120 left, while the win needs 4 s. The time-out therefore
    // comes first, the 2 s wait lands after it, and the further 2.1 s reach the win at 4.1 s.
    r.pressAt(r.target(1));
    r.seconds(2.f);
    EXPECT_TRUE(r.gm->gameOverDailog->activeSelf());  // time is up first
    r.seconds(2.1f);
    EXPECT_TRUE(r.won());
    // The win has to take the fail panel down, not just open its own, or the player would see both
    // outcomes at once.
    EXPECT_FALSE(r.gm->gameOverDailog->activeSelf());
}

TEST(FamilyChainMends, ADelayedStepActsOnTheItemOrPlaceOfItsOwnPress) {
    {
        // The bowl's place is switched on by the pick; the father reaches it before the bowl is in
        // his arms.
        ChainRig r(2);
        Object &bowl = r.target(1), &place = r.target(2);
        r.pressAt(bowl);
        r.seconds(1.f);
        // Entering the place changes which volume is remembered while the bowl's pick is still
        // under way. The delayed step has to keep to the bowl of its own press.
        r.enter(place);
        r.seconds(1.1f);
        EXPECT_FALSE(bowl.activeSelf());
        EXPECT_TRUE(r.held("Bowl")->activeSelf());
        // A step that used the volume remembered last would have switched off the place instead of
        // the bowl, and the level could not be finished.
        EXPECT_TRUE(place.activeSelf());
        EXPECT_TRUE(ChainRig::volumeOn(place));
        r.gm->ActionFun();
        r.seconds(3.1f);
        EXPECT_TRUE(r.won());
    }
    {
        // Level 7: the first plant's put-down step, while the father has moved on to the second.
        ChainRig r(7);
        Object &place1 = r.target(2, 0), &plant2 = r.target(1, 1);
        r.pressAt(r.target(1, 0));
        r.seconds(2.1f);
        r.pressAt(place1);
        r.seconds(0.5f);
        r.enter(plant2);  // not pickable yet, but remembered
        // This makes 1.1 s since the put-down, just past its step at 1 s. The first plant must now
        // stand in its place, and the second must be open and still there.
        r.seconds(0.6f);
        EXPECT_TRUE(place1.transform().child(0).object().activeSelf());
        EXPECT_TRUE(plant2.activeSelf());
        EXPECT_TRUE(ChainRig::volumeOn(plant2));
        // No new entry is needed: the second plant was remembered while its volume was still
        // closed, so the press works as soon as the step has opened it.
        r.gm->ActionFun();
        r.seconds(2.1f);
        r.pressAt(r.target(2, 1));
        r.seconds(3.1f);
        EXPECT_TRUE(r.won());
    }
    {
        // Level 1: the pan put on the stove before it reached his hand stays out of his hand.
        ChainRig r(1);
        r.pressAt(r.target(1));
        r.seconds(0.5f);
        // The put-down comes 0.5 s after the pick, before the pan has reached his hand. At 1.6 s
        // the time for the pick has passed, and the pan must not turn up in his hand although it
        // is already on the stove.
        r.pressAt(r.target(2));
        r.seconds(1.1f);
        EXPECT_FALSE(r.held("Pan")->activeSelf());
        r.enter(r.target(3));
        r.use();
        r.seconds(4.1f);
        EXPECT_TRUE(r.won());
    }
}

TEST(FamilyChainMends, AfterTheFirstPlantTheArrowAndMarkerShowTheSecond) {
    ChainRig r(7);
    Object &plant2 = r.target(1, 1);
    EXPECT_FALSE(ChainRig::marker(plant2));
    r.pressAt(r.target(1, 0));
    r.seconds(2.1f);
    r.pressAt(r.target(2, 0));
    // The arrow and the marker move on with the press, before the step that opens the second
    // plant's volume, so he knows at once where to go next.
    EXPECT_EQ(r.arrow(), &plant2);
    EXPECT_TRUE(ChainRig::marker(plant2));
    // An arrow to an object hidden by a switched-off parent would lead to nothing visible, so the
    // check asks for the state in the scene and not just for the object's own switch.
    EXPECT_TRUE(plant2.activeInScene());
}
