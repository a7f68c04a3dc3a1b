#pragma once
// The on-foot controller of the player's character: an upright capsule that walks and runs
// relative to the camera, turns to face where it goes, climbs steps up to stepOffset, slides
// along walls, stands on slopes up to slopeLimit and falls under gravity. It moves by sweeping
// its capsule through the physics, so it never passes through solid ground or walls, whatever
// the frame time. Trigger volumes see it like any body.
//
// Its input is its TouchPad when it has one (the pad reads the keys too), else the keys: arrows
// or W A S D, LeftShift to run. With playerInput off it moves only through move().
// The capsule (radius, height, center) is its collider; the object's origin is at the feet.
// A Rigidbody on the same object takes no part: the controller is the body.
#include "platform/character/touch_pad.hpp"
#include "platform/physics/collider.hpp"

namespace ds {

class CharacterController : public CapsuleCollider {
    DS_CLASS(CharacterController)
    CharacterController();
    Shape shape() const override { return Shape::Character; }

    float stepOffset = 0.3f;   // metres
    float slopeLimit = 45;     // degrees
    float skinWidth = 0.03f;   // kept between the capsule and what it touches
    float walkSpeed = 2;       // metres per second
    float runSpeed = 5;
    float turnSpeed = 540;     // degrees per second
    bool playerInput = true;
    // Off: the controller leaves its frame step out (no input, no gravity); another behaviour
    // moves it through move() alone, in its own time (a fixed step, say).
    bool selfMove = true;
    Handle<Object> cameraTransform;  // moves relative to it; none: the main camera, else the world axes
    Handle<TouchPad> touchPad;
    // A footstep clip played every stride metres walked on the ground (none when empty).
    std::string footstepClip;
    float stride = 0.8f;

    // Moves by `motion` (metres) as far as the world lets it; true when it ends on the ground.
    bool move(Vec3 motion);
    bool isGrounded() const { return grounded_; }
    Vec3 velocity() const { return velocity_; }
    bool isRunning() const { return running_; }
    void SetRun(bool on) { runHeld_ = on; }

    void update() override;

private:
    Vec3 velocity_{0};
    float fall_ = 0;  // metres per second downwards
    bool grounded_ = false;
    bool running_ = false;
    bool runHeld_ = false;
    float walked_ = 0;  // metres on the ground since the last footstep
};

}  // namespace ds
