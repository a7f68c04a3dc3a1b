#pragma once
// A drivable vehicle on raycast wheels. It needs a dynamic Rigidbody (and its colliders) on the
// same object. The player drives it with the arrow keys or W A S D (Space is the handbrake) and
// with on-screen pedals and steering bound to the methods below; while playerControl is off none
// of that reaches the vehicle: no throttle, no steering, and a light brake holds it.
//
// The brake pedal brakes while the vehicle rolls forwards and reverses once it has (nearly)
// stopped. One class serves every kind: a Bike runs on two wheels in line, stays upright and
// leans its leanObject into turns; a TowLifter raises and lowers its liftArm; Car and Truck
// differ only in their tuning fields.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

enum class VehicleKind { Car, Bike, Truck, TowLifter };
const char* vehicleKindName(VehicleKind k);

template <>
struct ValueTraits<VehicleKind> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, VehicleKind& out);
    static Value to(VehicleKind k) { return vehicleKindName(k); }
};

class CarController : public Behaviour {
    DS_CLASS(CarController)
    CarController();
    ~CarController() override;

    VehicleKind kind = VehicleKind::Car;
    bool playerControl = true;

    // Tuning.
    float maxMotorForce = 4000;  // newtons at the driven wheels
    float maxBrakeForce = 80;
    float maxSpeed = 30;         // metres per second forwards
    // A looping engine clip heard while the player drives it, louder with speed (none when empty).
    std::string engineClip;
    float maxReverseSpeed = 6;
    float maxSteerAngle = 30;    // degrees, at a standstill (less at speed)
    float steerSpeed = 2.5f;     // full locks per second
    float wheelRadius = 0.4f;
    float suspensionRestLength = 0.35f;
    float suspensionStiffness = 30;
    float dampingCompression = 4.4f;
    float dampingRelaxation = 2.3f;
    float frictionSlip = 1.5f;
    float rollInfluence = 0.1f;
    // Where the wheels hang, in the vehicle's own space; empty: laid out from the body's size.
    std::vector<Vec3> wheelPositions;
    // Objects posed as the wheels each frame (same order as the wheels), may be empty.
    std::vector<Handle<Object>> wheelObjects;
    // Bike: the part that leans into turns, and how far.
    Handle<Object> leanObject;
    float maxLean = 25;  // degrees
    // Tow lifter: the arm that goes up by liftHeight at liftSpeed.
    Handle<Object> liftArm;
    float liftHeight = 1.2f;  // metres
    float liftSpeed = 0.6f;   // metres per second

    // --- driving from code and on-screen controls ------------------------------------------------
    void setThrottle(float t);  // -1..1, added to the pedals and keys
    void setSteer(float s);     // -1 (left) .. 1 (right)
    void setBrake(bool on);
    void setHandbrake(bool on);
    void GasDown() { gas_ = true; }
    void GasUp() { gas_ = false; }
    void BrakeDown() { brakePedal_ = true; }
    void BrakeUp() { brakePedal_ = false; }
    void LeftDown() { left_ = true; }
    void LeftUp() { left_ = false; }
    void RightDown() { right_ = true; }
    void RightUp() { right_ = false; }
    void HandbrakeDown() { handbrake_ = true; }
    void HandbrakeUp() { handbrake_ = false; }
    void SetPlayerControl(bool on) { playerControl = on; }
    void LiftUp() { liftUp_ = true; }
    void LiftDown() { liftUp_ = false; }

    // --- reading ---------------------------------------------------------------------------------
    float speed() const;            // metres per second along its forward axis
    float steerAngle() const { return steerAngle_; }  // degrees now, + to the right
    float throttleApplied() const { return throttleApplied_; }  // -1..1, what reached the wheels
    bool braking() const { return brakeApplied_; }
    int wheelCount() const;
    bool wheelOnGround(int i) const;
    float liftPosition() const { return lift_; }  // 0 down .. 1 up
    bool ready() const;  // the wheels are on its body in the physics

    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void update() override;

private:
    struct Rig;
    bool ensureRig();
    void dropRig();
    std::unique_ptr<Rig> rig_;
    bool gas_ = false, brakePedal_ = false, left_ = false, right_ = false, handbrake_ = false, brakeHeld_ = false;
    float throttleValue_ = 0, steerValue_ = 0;
    float steerAngle_ = 0;
    float throttleApplied_ = 0;
    bool brakeApplied_ = false;
    bool liftUp_ = false;
    float lift_ = 0;
    Vec3 liftRest_{0};
    bool liftRestKnown_ = false;
    bool reportedNoBody_ = false;
    std::uint64_t engineVoice_ = 0;
    void stopEngine();
};

}  // namespace ds
