// The father's controller on the rig: outfit, walking through the physics, hints, the volumes he
// meets, the end of the driving-away level.
#include <gtest/gtest.h>
#include <functional>

#include "family/game_manager.hpp"
#include "family/move.hpp"
#include "family_rig.hpp"
#include "platform/anim/animator.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/particles.hpp"
#include "platform/services/localized_text.hpp"

using namespace ds;
using family_test::Rig;

namespace {

// Returns the indexes of the children that are switched on. Comparing the whole list, not a single
// piece, also catches two pieces worn at once. An empty list means nothing of that group is worn.
std::vector<int> worn(Object* group) {
    std::vector<int> on;
    for (std::size_t i = 0; i < group->transform().childCount(); ++i)
        if (group->transform().child(i).object().activeSelf()) on.push_back(static_cast<int>(i));
    return on;
}

// A trigger volume the father can be told he entered.
Collider& volume(Rig& r, const std::string& name, const std::string& tag) {
    // The object belongs to the rig's world, so the returned reference is good only as long as
    // that rig lives. Where the object stands does not matter, since the tests hand the collider
    // to the father's trigger methods themselves.
    Object& o = r.world->createObject(name);
    o.setTag(tag);
    auto* c = o.addComponent<BoxCollider>();
    c->setIsTrigger(true);
    return *c;
}

}  // namespace

TEST(FamilyFather, DressesInTheSavedOutfitAndAHatOnlyWhenOneWasChosen) {
    {
        // The four numbers differ from one another and none is 0, so neither two keys mixed up nor
        // a key that is ignored can pass.
        Rig r(0, [](SettingsStore& s) {
            s.setInt("ShirtNo", 3);
            s.setInt("PentNo", 1);
            s.setInt("HairNo", 4);
            s.setInt("ShoeNo", 2);
        });
        EXPECT_EQ(worn(r.move->Shirts.get()), std::vector<int>{3});
        EXPECT_EQ(worn(r.move->Pents.get()), std::vector<int>{1});
        EXPECT_EQ(worn(r.move->Hair.get()), std::vector<int>{4});
        EXPECT_EQ(worn(r.move->Shoes1.get()), std::vector<int>{2});
        EXPECT_TRUE(worn(r.move->Hats.get()).empty()) << "no \"HatNo\": no hat";
    }
    {
        // A stored 0 and a missing key mean different things for the hat: 0 is the first hat, no
        // key is a bare head. For the shirt a missing key simply means shirt 0, as the second
        // check shows.
        Rig r(0, [](SettingsStore& s) { s.setInt("HatNo", 0); });
        EXPECT_EQ(worn(r.move->Hats.get()), std::vector<int>{0}) << "\"HatNo\" 0 is hat 0";
        EXPECT_EQ(worn(r.move->Shirts.get()), std::vector<int>{0});
    }
    {
        Rig r(0, [](SettingsStore& s) { s.setInt("ShirtNo", 17); });
        EXPECT_EQ(worn(r.move->Shirts.get()), std::vector<int>{0}) << "an index past the shirts wears the first";
    }
}

TEST(FamilyFather, TheWalkHintComesWithTheWalkControlNotOverTheBrief) {
    Rig r(0);
    EXPECT_FALSE(r.gm->Baloon1->activeSelf()) << "no walk control on screen yet";
    r.seconds(4.9f);
    EXPECT_FALSE(r.gm->Baloon1->activeSelf());
    // This brings the clock to 5.1 s, just past the start of the countdown, which is when the walk
    // control and its hint appear together.
    r.seconds(0.2f);
    EXPECT_TRUE(r.gm->countdownStarted);
    EXPECT_TRUE(r.gm->Baloon1->activeSelf());
    // The first rig still exists at this point, so the checks below go through other.gm and not
    // through a shared instance.
    Rig other(3);
    other.seconds(5.2f);
    EXPECT_FALSE(other.gm->Baloon1->activeSelf()) << "only the first level teaches walking";
}

TEST(FamilyFather, TheFirstWalkShowsTheTutorialHintsOnce) {
    {
        Rig r(0);
        r.seconds(5.2f);
        EXPECT_TRUE(r.gm->Baloon1->activeSelf());
        r.move->PlayerWalk(1);
        EXPECT_FALSE(r.gm->Baloon1->activeSelf());
        EXPECT_TRUE(r.gm->Baloon2->activeSelf());
        EXPECT_EQ(r.text(*r.gm->Baloon2), "Follow the yellow arrow") << "never an empty bubble";
        EXPECT_TRUE(r.gm->LeftRightBaloon->activeSelf());
        EXPECT_TRUE(r.move->TutDone);
        // The hint is hidden by hand, then he stops and walks again. If the first-walk step ran a
        // second time the hint would come back, so its staying hidden shows that TutDone holds the
        // step back.
        r.gm->Baloon2->setActive(false);
        r.move->PlayerWalk(0);
        r.move->PlayerWalk(1);
        EXPECT_FALSE(r.gm->Baloon2->activeSelf()) << "later presses touch no hint";
    }
    {
        Rig r(3);
        // Outside the first level the first walk works the other way round: it takes the turning
        // hint away instead of showing it, and brings up no arrow hint. The hint is switched on
        // here so that there is something to take away.
        r.gm->LeftRightBaloon->setActive(true);
        r.move->PlayerWalk(1);
        EXPECT_FALSE(r.gm->LeftRightBaloon->activeSelf());
        EXPECT_FALSE(r.gm->Baloon2->activeSelf());
    }
}

TEST(FamilyFather, WalksAlongHisForwardAxisAtTwoMetresASecondAtInputOne) {
    struct Case {
        float input;
        float metresIn2s;  // along his forward axis
        bool walkFlag;
    };
    // The distance is 2 m/s times the input times 2 s, so 0.5 gives 2 m and -1 gives 4 m
    // backwards. The walk flag is set for the full input of 1 and not for 0.5, although he moves
    // in both cases.
    for (Case c : {Case{1, 4, true}, Case{0.5f, 2, false}, Case{-1, -4, false}, Case{0, 0, false}}) {
        Rig r(2);  // faces -z with open ground ahead and room behind
        const Vec3 from = r.obj("Father").transform().position();
        const Vec3 fwd = r.obj("Father").transform().forward();
        r.move->PlayerWalk(c.input);
        EXPECT_EQ(r.move->anim->getBool("Walk"), c.walkFlag) << c.input;
        r.seconds(2);
        const Vec3 d = r.obj("Father").transform().position() - from;
        // The dot product with the forward axis, taken before he set off, is the signed distance
        // along it. Walking backwards therefore comes out negative, and a sideways drift is not
        // counted as progress.
        EXPECT_NEAR(glm::dot(d, fwd), c.metresIn2s, 0.1f) << c.input;
        EXPECT_NEAR(d.y, 0, 0.05f) << "stays on the ground";
    }
}

TEST(FamilyFather, CarryingWalksWithTheHoldFlagAndAPickMidWalkKeepsTheOldOne) {
    Rig r(2);
    r.move->PlayerWalk(1);
    EXPECT_TRUE(r.move->anim->getBool("Walk"));
    // Changing this field touches no animator flag. PlayerWalk() picks the flag at the moment it
    // is called, so the walk under way keeps "Walk" until the next press, which then sets
    // "HoldWalk".
    r.gm->holding = true;  // an item reached his arms while he walked
    EXPECT_TRUE(r.move->anim->getBool("Walk"));
    EXPECT_FALSE(r.move->anim->getBool("HoldWalk"));
    r.move->PlayerWalk(1);
    EXPECT_TRUE(r.move->anim->getBool("HoldWalk"));
    EXPECT_TRUE(r.move->anim->getBool("Walk")) << "the other flag is left as it was";
    r.move->PlayerWalk(0);
    EXPECT_FALSE(r.move->anim->getBool("HoldWalk"));
}

TEST(FamilyFather, StopsAtAWallAndClimbsTheStairsToTheFirstFloor) {
    {
        Rig r(0);  // faces the wall 5 m ahead
        r.move->PlayerWalk(1);
        // 5 s at 2 m/s would be 10 m, twice the distance to the wall, so he has been pushing
        // against it for a good while when he is measured.
        r.seconds(5);
        const Vec3 p = r.obj("Father").transform().position();
        // The wall's face is at z = 5 and the capsule's radius is 0.3, so his centre stops near
        // 4.7. The 0.05 is tolerance, and the lower bound of 4.4 shows that he did reach the wall.
        EXPECT_LT(p.z, 5.f - 0.3f + 0.05f) << "the capsule stops at the wall's face";
        EXPECT_GT(p.z, 4.4f);
        EXPECT_NEAR(p.y, 0, 0.05f);
    }
    {
        Rig r(1);  // faces the stairs
        r.move->PlayerWalk(1);
        r.seconds(5.5f);
        const Vec3 p = r.obj("Father").transform().position();
        EXPECT_GT(p.x, 10.f);
        EXPECT_NEAR(p.y, 3.0f, 0.08f) << "standing on the landing";
        EXPECT_TRUE(r.move->IsGrounded());
        r.move->PlayerWalk(0);
        // He stands still for a second to show that he neither sinks through the landing nor
        // slides off it.
        r.seconds(1);
        EXPECT_NEAR(r.obj("Father").transform().position().y, 3.0f, 0.08f) << "the floor holds him";
    }
}

TEST(FamilyFather, EnteringVolumesShowsTheirButtonsAndHints) {
    struct Case {
        int level;
        const char* tag;
        const char* name;
        // These are the states expected after the volume is entered. The last one tells whether
        // colInfo now points at it, which in this table is so for the "Action" and "Finish" tags
        // and for no other.
        bool actionBtn, finalBtn, baloon2, baloon3, remembered;
        const char* hint2;  // expected text of Baloon2, or null
    };
    // Tags repeat with different levels because the level changes the answer: "Finish" gives a
    // hint in level 1 and none in level 4, "ActionFinal" shows its button in level 1 and not in
    // level 2, and "Son" speaks in level 0 and not in level 3.
    const Case cases[] = {
        {0, "Action", "Book", true, false, true, false, true, "Press Button to pick"},
        {6, "Action", "Umbrella", true, false, false, false, true, nullptr},  // not an item: no hint
        {1, "Finish", "Finish", true, false, true, false, true, "Press to Place it"},
        {4, "Finish", "Finish", true, false, false, false, true, nullptr},
        {1, "ActionFinal", "Use", false, true, true, false, false, nullptr},
        {2, "ActionFinal", "Use", false, false, false, false, false, nullptr},
        {5, "Fire", "Fire", false, true, true, false, false, "Press Button to use this Item"},
        {6, "Car", "Car", false, true, true, false, false, "Press Button to use this Item"},
        {0, "Son", "Girl", false, false, false, true, false, nullptr},
        {3, "Son", "Girl", false, false, false, false, false, nullptr},
        {3, "Untagged", "Wall", false, false, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        Rig r(c.level);
        // Hidden first, so that a visible bubble can only come from entering the volume.
        r.gm->Baloon2->setActive(false);
        Collider& v = volume(r, c.name, c.tag);
        r.move->onTriggerEnter(v);
        const std::string what = std::string(c.tag) + "/" + c.name + " in level " + std::to_string(c.level);
        EXPECT_EQ(r.gm->ActionBtn->activeSelf(), c.actionBtn) << what;
        EXPECT_EQ(r.gm->ActionFinalBtn->activeSelf(), c.finalBtn) << what;
        EXPECT_EQ(r.gm->Baloon2->activeSelf(), c.baloon2) << what;
        EXPECT_EQ(r.gm->Baloon3->activeSelf(), c.baloon3) << what;
        EXPECT_EQ(r.move->colInfo.get() == &v, c.remembered) << what;
        // A null here means that the text is not checked, not that the bubble is empty or hidden.
        // The "ActionFinal" row of level 1 expects the bubble and still has null.
        if (c.hint2) {
            EXPECT_EQ(r.text(*r.gm->Baloon2), c.hint2) << what;
        }
        if (c.baloon3) {
            EXPECT_EQ(r.text(*r.gm->Baloon3), "Can you find my Book Father?");
        }
        if (std::string(c.tag) == "Fire") {
            EXPECT_EQ(r.gm->task2, "Press Button to use this Item");
        }
    }
}

TEST(FamilyFather, TheActionButtonSaysWhatItDoesHere) {
    Rig r(7);
    Object& button = *r.gm->ActionBtn;
    EXPECT_EQ(r.text(button), "Pick Up");
    r.move->onTriggerEnter(volume(r, "Finish", "Finish"));
    EXPECT_EQ(r.text(button), "Place") << "a put-down, as the bubble beside it says";
    EXPECT_EQ(r.text(*r.gm->Baloon2), "Press to Place it");
    // He enters the second volume without leaving the first. The label must be written again on
    // each entry, or "Place" would stay on the button beside an item that is to be picked up.
    r.move->onTriggerEnter(volume(r, "Plant", "Action"));
    EXPECT_EQ(r.text(button), "Pick Up");
}

TEST(FamilyFather, LeavingVolumesHidesWhatTheirTagHides) {
    struct Case {
        int level;
        const char* tag;
        bool hidesAction, hidesFinal, hides2, hides3;
    };
    const Case cases[] = {
        {0, "Action", true, false, true, false}, {0, "Son", false, false, false, true},
        {2, "Finish", true, false, true, false}, {1, "ActionFinal", false, true, true, false},
        {2, "ActionFinal", false, false, false, false}, {5, "Fire", false, true, true, false},
        {6, "Car", false, false, false, false},  // the use button stays after the car
        {4, "EndPoint", false, false, false, false},
    };
    for (const Case& c : cases) {
        Rig r(c.level);
        // All four are switched on first, whatever the level would show by itself, so one found
        // hidden was hidden by the exit. The same name is used for each volume, which leaves the
        // tag and the level to decide.
        for (Object* o : {r.gm->ActionBtn.get(), r.gm->ActionFinalBtn.get(), r.gm->Baloon2.get(), r.gm->Baloon3.get()}) o->setActive(true);
        r.move->onTriggerExit(volume(r, "V", c.tag));
        EXPECT_EQ(!r.gm->ActionBtn->activeSelf(), c.hidesAction) << c.tag << " " << c.level;
        EXPECT_EQ(!r.gm->ActionFinalBtn->activeSelf(), c.hidesFinal) << c.tag << " " << c.level;
        EXPECT_EQ(!r.gm->Baloon2->activeSelf(), c.hides2) << c.tag << " " << c.level;
        EXPECT_EQ(!r.gm->Baloon3->activeSelf(), c.hides3) << c.tag << " " << c.level;
    }
}

TEST(FamilyFather, TheEndPointCelebratesAtOnceWinsThreeSecondsLaterAndTheCarDrivesOff) {
    Rig r(4);
    Object& car = r.obj("Levels/Level4/T1");
    r.move->onTriggerEnter(volume(r, "EndPoint", "EndPoint"));
    EXPECT_TRUE(r.move->winParticles->activeSelf());
    EXPECT_FALSE(r.gm->gameWinDailog->activeSelf());
    // The celebration starts on entry and the win follows 3 s later, so the panel is looked for at
    // 2.9 s and again at 3.1 s.
    r.seconds(2.9f);
    EXPECT_FALSE(r.gm->gameWinDailog->activeSelf());
    r.seconds(0.2f);
    EXPECT_TRUE(r.gm->gameWinDailog->activeSelf());
    EXPECT_FALSE(r.obj("Levels/Level4/T3").activeSelf());
    // The win panel's advert hook freezes the game while the panel shows; with it gone the
    // car drives off.
    EXPECT_EQ(r.world->timeScale(), 0.f);
    r.gm->gameWinDailog->setActive(false);
    const Vec3 carAt = car.transform().position();
    r.seconds(2);
    const Vec3 moved = car.transform().position() - carAt;
    EXPECT_NEAR(glm::length(moved), 5 * 2, 0.3f) << "5 m/s backwards";
    // A negative dot product with the car's own forward axis means that it moved backwards.
    EXPECT_LT(glm::dot(moved, car.transform().forward()), 0);
    // The car is destroyed during the next wait, after which the reference must not be used. The
    // handle can still be asked and turns false once the object is gone.
    Handle<Object> gone(&car);
    r.seconds(8.2f);
    EXPECT_FALSE(gone) << "gone 10 s after it set off";
}

TEST(FamilyFather, TheCelebrationBurstsAndFades) {
    Rig r(0);
    r.move->winParticles->setActive(true);
    auto* pe = r.move->winParticles->getComponent<ParticleEmitter>();
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->aliveCount(), pe->burst);
    r.seconds(1);
    EXPECT_GT(pe->aliveCount(), pe->burst / 2);
    // The emitter runs for its duration and a particle lives for its lifetime, so their sum is the
    // latest moment one can still be alive. The half second is margin.
    r.seconds(pe->duration + pe->lifetime + 0.5f);
    EXPECT_EQ(pe->aliveCount(), 0);
    EXPECT_FALSE(pe->playing());
}

TEST(FamilyFather, TheKeysAndThePadWalkHimOnlyOnceTheWalkControlIsUp) {
    Rig r(0);
    Transform& f = r.obj("Father").transform();
    const Vec3 from = f.position();
    r.input->injectKey(Key::W, true);
    // 2 s of the key, 2 s of the pad and a few frames stay below the 5 s of the brief. The 1.2 s
    // further down then carry the clock past the start of the countdown.
    r.seconds(2);
    r.input->injectKey(Key::W, false);
    r.input->injectPadButton(PadButton::DPadUp, true);
    r.seconds(2);
    r.input->injectPadButton(PadButton::DPadUp, false);
    r.frames(2);
    // Only x and z count, so settling onto the ground does not pass for walking. The transform is
    // captured by reference and read anew at each call.
    auto walked = [&] { return glm::length(Vec2(f.position().x - from.x, f.position().z - from.z)); };
    EXPECT_NEAR(walked(), 0, 0.01f) << "no walking during the brief";
    // Input ignored during the brief must not use up the one showing of the tutorial hints.
    EXPECT_FALSE(r.move->TutDone);
    r.seconds(1.2f);  // the countdown starts and the walk control shows
    ASSERT_TRUE(r.obj("Canvas/WalkControls").activeSelf());
    r.input->injectKey(Key::W, true);
    r.seconds(1);
    r.input->injectKey(Key::W, false);
    r.frames(2);
    // One second at 2 m/s is 2 m, and 1.5 m leaves room for the frames it takes to get going.
    EXPECT_GT(walked(), 1.5f);
}

TEST(FamilyFather, TheTurningHintSpeaksOfWhatThePlayerWalksWith) {
    struct Case {
        const char* device;
        // The flag says whether to press or to let go, so each device supplies both halves of the
        // same gesture.
        std::function<void(Input&, bool)> walk;
        const char* term;
    };
    const Case cases[] = {
        {"keys", [](Input& in, bool down) { in.injectKey(Key::W, down); }, "Turn with A and D or the arrow keys"},
        {"pad", [](Input& in, bool down) { in.injectPadButton(PadButton::DPadUp, down); }, "Turn with the right stick"},
        {"finger", [](Input& in, bool down) { in.injectTouch(1, down ? TouchPhase::Began : TouchPhase::Ended, Vec2(110, 490)); },
         "Drag on the right side of the screen to turn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Rig r(0);
        // Input before the countdown starts is ignored, so the walk has to come after 5 s or no
        // hint would show for any of the devices.
        r.seconds(5.2f);
        c.walk(*r.input, true);
        r.frames(3);
        c.walk(*r.input, false);
        r.frames(2);
        ASSERT_TRUE(r.gm->LeftRightBaloon->activeSelf());
        auto* text = r.gm->LeftRightBaloon->transform().child(0).object().getComponent<LocalizedText>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->term(), c.term);
    }
}
