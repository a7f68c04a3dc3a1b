#pragma once
// The father's controller: dresses him in the saved outfit, walks him along his own forward axis
// on the walk control (he is turned by the orbit camera), keeps him on the ground, runs the first
// walk's hints and reacts to the items, places and people of a level as he meets them.
//
// He moves through the physics as a character capsule (the CharacterController on his object,
// its own input off), so walls, closed doors and floors stop him whatever the frame time, and he
// climbs steps and stairs up to its step height.
#include <string>
#include <vector>

#include "platform/anim/animator.hpp"
#include "platform/character/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"

class Move : public ds::Behaviour {
    DS_CLASS(Move)

    static Move* instance();

    // Outfit parents: child i is variant i; all inactive in the scene.
    ds::Handle<ds::Object> Shirts;
    ds::Handle<ds::Object> Pents;
    ds::Handle<ds::Object> Hair;
    ds::Handle<ds::Object> Hats;
    ds::Handle<ds::Object> Shoes1;
    ds::Handle<ds::Object> Shoes2;  // a second shoe parent, not used by the dressing
    // Held item models, each named like its item; inactive except the one carried.
    std::vector<ds::Handle<ds::Object>> objects;
    int shirtno = 0;
    int pentno = 0;
    int hairno = 0;
    int hatno = 0;
    int shoeno = 0;
    bool TutDone = false;
    float forwardValue = 0;
    ds::Handle<ds::Rigidbody> rb;
    ds::Handle<ds::Animator> anim;
    ds::Handle<ds::Collider> colInfo;  // the item or place volume entered last; never cleared
    ds::Handle<ds::Object> pickpointRightHand;
    ds::Handle<ds::Object> winParticles;
    std::string task2;
    std::string baloon2;
    std::string baloon3;

    // Walking speed at input 1, metres per second.
    static constexpr float kWalkSpeed = 2;
    // Length of the ground probe below his feet.
    static constexpr float kGroundProbe = 0.05f;

    void start() override;
    void update() override;       // the walk keys (W/S, Up/Down)
    void fixedUpdate() override;  // ground contact and the walk
    void onDestroy() override;
    void onTriggerEnter(ds::Collider& other) override;
    void onTriggerExit(ds::Collider& other) override;

    bool IsGrounded() const;
    void PlayerWalk(float vertical);
    void EndFunction();
    // Dresses him from the saved wardrobe keys.
    void dress();

    static constexpr const char* kTurnByFinger = "Drag on the right side of the screen to turn";

private:
    void showTurnHint(ds::Object& bubble);
    static void labelActionButton(ds::Object& button, const char* term);
    ds::CharacterController* controller() const;
    float fall_ = 0;        // metres per second downwards while off the ground
    float keyWalk_ = 0;     // the walk the keys asked for last
    static ds::Handle<Move> instance_;
};

// Drives the car of the driving-away level backwards once enabled, and removes it 10 s later.
class CarMove : public ds::Behaviour {
    DS_CLASS(CarMove)

    ds::Handle<ds::Object> audio;  // the engine's sound source; not used by the code

    static constexpr float kSpeed = 5;  // metres per second, backwards
    static constexpr float kLife = 10;  // seconds until it is gone

    void start() override;
    void update() override;
};
