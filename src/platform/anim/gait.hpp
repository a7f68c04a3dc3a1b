#pragma once
// Walk, run and idle at the joints, paced by how fast the object really moves, so the feet do
// not slide: the legs swing about their hips with an amplitude that grows with speed, and the
// phase advances so that a planted foot moves back exactly as fast as the body moves on
// (swing rate = speed / (leg length x amplitude)). The arms swing against the legs; standing
// still, the legs come to rest and the arms sway a little with breathing.
//
// The joints keep the pose they had when the gait started as their rest. While any Animator flag
// named in `armsHeldBy` is true (carrying, picking up, saluting), the arms are left to the
// Animator's rules and come back to the swing gently once the flag clears. While any object of
// `carried` is active (a box, a pot, a cat in both arms), the arms leave the swing for
// `carryPose` and hold it, so the hands stay under what they carry (see HoldPoint).
//
// Scene example (a person whose limbs hang from hip and shoulder joints):
//   { "class": "Gait", "leftLegs": ["LegL"], "rightLegs": ["LegR"], "leftArms": ["ArmL"],
//     "rightArms": ["ArmR"], "body": "Torso", "armsHeldBy": ["Interact"] }
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class Animator;

class Gait : public Behaviour {
    DS_CLASS(Gait)

    std::vector<Handle<Object>> leftLegs, rightLegs, leftArms, rightArms;
    Handle<Object> body;             // bobs with the steps (optional)
    float legLength = 0.9f;          // hip to sole, metres
    float armSwing = 0.8f;           // the arms' swing as a share of the legs'
    float maxSwing = 40;             // degrees, at a run
    std::vector<std::string> armsHeldBy;
    std::vector<Handle<Object>> carried;  // held in both arms while active
    Vec3 carryPose{-60, 0, 0};            // the arms' turn from rest while carrying, degrees

    bool carrying() const;

    float speed() const { return speed_; }        // metres per second across the ground, smoothed
    float swing() const { return amplitude_; }    // degrees either way, now
    float phase() const { return phase_; }        // radians, grows with the distance walked

    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    struct Joint {
        Handle<Object> o;
        Quat rest;
        float side;  // +1 or -1: which way it swings at phase pi/2
        bool arm;
        // The rotation last given to the joint and what it then held: a joint that would get the
        // same again, and that nothing else has turned since, is left as it is.
        Quat given{0, 0, 0, 0}, held{0, 0, 0, 0};
    };
    void turn(Joint& j, Transform& t, const Quat& q);
    void capture();
    void restore();
    std::vector<Joint> joints_;
    Handle<Animator> animator_;
    Vec3 bodyRest_{0};
    Vec3 last_{0};
    bool have_ = false;
    float speed_ = 0, amplitude_ = 0, phase_ = 0, breath_ = 0, armWeight_ = 1;
};

}  // namespace ds
