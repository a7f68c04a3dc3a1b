#pragma once
// A body moved by the physics. Its solid colliders are those on its object and below it (down to
// any object with a Rigidbody of its own); triggers there ride along with it.
//
// Dynamic bodies write their pose back to the transform after each step; setting the transform
// of one moves it there (its velocity is kept). A kinematic body is not moved by the physics: it
// follows its transform, pushes dynamic bodies and is seen by triggers. Switching a moving body
// to kinematic freezes it where it is, with no velocity.
#include "platform/core/behaviour.hpp"

namespace ds {

struct BodyProxy;
class PhysicsWorld;

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // metres per second squared, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once
};

class Rigidbody : public Behaviour {
    DS_CLASS(Rigidbody)

    float mass() const { return mass_; }
    void setMass(float kg);  // zero, negative or not a number is refused with a log line
    bool isKinematic() const { return kinematic_; }
    void setIsKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    // Linear and angular drag: each step keeps 1 / (1 + drag * dt) of the velocity (0 keeps it all).
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    // No turning from contacts or torques (characters, bikes that must stay upright).
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    // Where the mass sits, in the object's own space (lower it to keep cars on their wheels).
    Vec3 centerOfMass() const { return centerOfMass_; }
    void setCenterOfMass(Vec3 c);
    // Swept tests for a fast body: it does not pass through thin walls, and a trigger it crosses
    // within one step still reports one enter and one leave.
    bool continuous() const { return continuous_; }
    void setContinuous(bool on);

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second about each world axis
    void setAngularVelocity(Vec3 w);
    void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 t, ForceMode mode = ForceMode::Force);
    // The pose the physics holds (the transform's until the body is in the physics).
    Vec3 position() const;
    Quat rotation() const;
    bool isSleeping() const;
    void wakeUp();
    bool inPhysics() const { return proxy_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    void pushSettings();
    BodyProxy* proxy_ = nullptr;
    float mass_ = 1;
    bool kinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    Vec3 centerOfMass_{0};
    bool continuous_ = false;
    Vec3 velocity_{0};  // kept while the body is outside the physics
    Vec3 angularVelocity_{0};
};

}  // namespace ds
