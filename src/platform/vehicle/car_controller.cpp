/*
 * Makes a Rigidbody drive as a Bullet raycast vehicle, whose wheels are rays cast down from the
 * chassis. The first fixed step builds the rig, and a later one rebuilds it if the physics body
 * has gone. Fixed steps then merge keys, pad and on-screen controls into one throttle, steer and
 * brake and hand them to Bullet. The per-frame update shows the result: wheel poses, lean, lift
 * arm and engine loudness. Suspension and wheel fields are read only while building, so later
 * changes wait for a new rig.
 */
#include "platform/vehicle/car_controller.hpp"

#include "platform/audio/audio.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/detail/bullet_world.hpp"

namespace ds {

const char* vehicleKindName(VehicleKind k) {
    switch (k) {
        case VehicleKind::Car: return "Car";
        case VehicleKind::Bike: return "Bike";
        case VehicleKind::Truck: return "Truck";
        case VehicleKind::TowLifter: return "TowLifter";
    }
    return "Car";
}

// Returns an empty string on success and the error text otherwise; out is written only on success.
// Names must match exactly, including case.
std::string ValueTraits<VehicleKind>::from(const Value& v, VehicleKind& out) {
    if (auto s = v.as<std::string>()) {
        for (VehicleKind k : {VehicleKind::Car, VehicleKind::Bike, VehicleKind::Truck, VehicleKind::TowLifter})
            if (*s == vehicleKindName(k)) return out = k, "";
        return "unknown vehicle kind \"" + *s + "\" (Car, Bike, Truck or TowLifter)";
    }
    // Numbers follow the enum's order, so 2 is Truck; a new kind needs this range and the list
    // above extended.
    if (auto i = v.as<int>(); i && *i >= 0 && *i <= 3) return out = static_cast<VehicleKind>(*i), "";
    return "expected a vehicle kind: \"Car\", \"Bike\", \"Truck\" or \"TowLifter\"";
}

namespace {

// Wheels see solid ground only: not their own chassis, not triggers, not layers that do not meet.
class WheelRays : public btVehicleRaycaster {
public:
    WheelRays(PhysicsWorld::Impl& im, const btCollisionObject* self, int layer) : im_(im), self_(self), layer_(layer) {}
    // A null return tells Bullet the wheel hangs in the air. Otherwise the fraction gives the hit
    // point: 0.5 on a ray from y 1 down to y 0 is y 0.5.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Closest : PhysicsWorld::Impl::RayVisit {
            const WheelRays* rays = nullptr;
            const btCollisionObject* hitObject = nullptr;
            btVector3 normal{0, 0, 0};
            bool wants(const btCollisionObject* o) const override { return rays->im_.solidFor(o, rays->layer_, rays->self_); }
            // Overwrites all three together, so object, normal and fraction belong to the same
            // hit.
            void hit(const btCollisionObject* o, int, btScalar fraction, const btVector3& n) override {
                hitObject = o;
                normal = n;
                closest = fraction;
            }
        } cb;
        cb.rays = this;
        im_.castRay(from, to, cb);
        if (!cb.hitObject) return nullptr;
        result.m_hitPointInWorld = from.lerp(to, cb.closest);
        result.m_hitNormalInWorld = cb.normal.normalized();
        result.m_distFraction = cb.closest;
        return const_cast<btCollisionObject*>(cb.hitObject);
    }

private:
    PhysicsWorld::Impl& im_;
    const btCollisionObject* self_;
    int layer_;
};

// A frozen (kinematic) chassis takes no wheel forces: Bullet's friction solve divides by its mass.
class Vehicle : public btRaycastVehicle {
public:
    using btRaycastVehicle::btRaycastVehicle;
    void updateAction(btCollisionWorld* world, btScalar dt) override {
        if (getRigidBody()->isStaticOrKinematicObject()) return;
        btRaycastVehicle::updateAction(world, dt);
    }
};

// Moves by at most step and stops exactly on the target: 28 towards 30 by 3 gives 30. The step
// must not be negative, or the value runs away from the target; callers clamp it.
float approach(float from, float to, float step) { return from < to ? std::min(from + step, to) : std::max(from - step, to); }

}  // namespace

// What the controller keeps about its Bullet vehicle. The raw vehicle pointer may be used only
// while alive() holds, because the body owns the vehicle.
struct CarController::Rig {
    std::weak_ptr<btActionInterface> action;  // the body owns it; gone when the body leaves the physics
    btRaycastVehicle* vehicle = nullptr;
    // The vehicle keeps a plain pointer to this, so it must outlive the vehicle.
    std::unique_ptr<WheelRays> rays;
    btRaycastVehicle::btVehicleTuning tuning;
    Rigidbody* rb = nullptr;
    BodyProxy* body = nullptr;
    // One entry per wheel, at the same index as Bullet's wheel.
    std::vector<bool> front, driven;
    bool alive() const { return !action.expired(); }
};

// Constructor and destructor are defined here because the unique_ptr to Rig needs the complete
// type, which the header only declares.
CarController::CarController() = default;
CarController::~CarController() = default;

void CarController::describe(ClassInfo<CarController>& c) {
    c.inherits<Behaviour>()
        .field("kind", &CarController::kind)
        .field("playerControl", &CarController::playerControl)
        .field("maxMotorForce", &CarController::maxMotorForce)
        .field("maxBrakeForce", &CarController::maxBrakeForce)
        .field("maxSpeed", &CarController::maxSpeed)
        .field("engineClip", &CarController::engineClip)
        .field("maxReverseSpeed", &CarController::maxReverseSpeed)
        .field("maxSteerAngle", &CarController::maxSteerAngle)
        .field("steerSpeed", &CarController::steerSpeed)
        .field("wheelRadius", &CarController::wheelRadius)
        .field("suspensionRestLength", &CarController::suspensionRestLength)
        .field("suspensionStiffness", &CarController::suspensionStiffness)
        .field("dampingCompression", &CarController::dampingCompression)
        .field("dampingRelaxation", &CarController::dampingRelaxation)
        .field("frictionSlip", &CarController::frictionSlip)
        .field("rollInfluence", &CarController::rollInfluence)
        .field("wheelPositions", &CarController::wheelPositions)
        .field("wheelObjects", &CarController::wheelObjects)
        .field("leanObject", &CarController::leanObject)
        .field("maxLean", &CarController::maxLean)
        .field("liftArm", &CarController::liftArm)
        .field("liftHeight", &CarController::liftHeight)
        .field("liftSpeed", &CarController::liftSpeed)
        .method("GasDown", &CarController::GasDown)
        .method("GasUp", &CarController::GasUp)
        .method("BrakeDown", &CarController::BrakeDown)
        .method("BrakeUp", &CarController::BrakeUp)
        .method("LeftDown", &CarController::LeftDown)
        .method("LeftUp", &CarController::LeftUp)
        .method("RightDown", &CarController::RightDown)
        .method("RightUp", &CarController::RightUp)
        .method("HandbrakeDown", &CarController::HandbrakeDown)
        .method("HandbrakeUp", &CarController::HandbrakeUp)
        .method("SetThrottle", &CarController::setThrottle)
        .method("SetSteer", &CarController::setSteer)
        .method("SetBrake", &CarController::setBrake)
        .method("SetPlayerControl", &CarController::SetPlayerControl)
        .method("LiftUp", &CarController::LiftUp)
        .method("LiftDown", &CarController::LiftDown);
}
DS_REGISTER(CarController)

void CarController::setThrottle(float t) { throttleValue_ = std::isfinite(t) ? std::clamp(t, -1.f, 1.f) : 0.f; }
// NaN would slip through std::clamp, so a value that is not finite counts as straight ahead.
void CarController::setSteer(float s) { steerValue_ = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f; }
// Kept apart from the on-screen pedal's flag, so BrakeUp does not release a brake held from code.
// The handbrake has one flag for both, and the last call wins.
void CarController::setBrake(bool on) { brakeHeld_ = on; }
void CarController::setHandbrake(bool on) { handbrake_ = on; }

void CarController::onEnable() { reportedNoBody_ = false; }
void CarController::onDisable() {
    stopEngine();
    dropRig();
}

// Voice 0 means no voice, which makes repeated calls harmless.
void CarController::stopEngine() {
    if (!engineVoice_) return;
    if (auto* audio = world().system<AudioSystem>()) audio->stopVoice(engineVoice_);
    engineVoice_ = 0;
}

// Takes the vehicle out of the world before the body gives up its ownership, since the world holds
// only a plain pointer. The local shared pointer keeps the vehicle alive through both steps, and
// the rays go last, with the rig.
void CarController::dropRig() {
    if (!rig_) return;
    // When the lock fails the body has already let go of the vehicle and may itself be gone, so
    // its pointer is not touched.
    if (auto a = rig_->action.lock(); a && rig_->body) {
        if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().world.removeAction(a.get());
        std::erase(rig_->body->actions, a);
        rig_->body->neverSleeps = false;
    }
    rig_.reset();
}

// Returns at once while the rig lives; otherwise builds a new one from the current fields. False
// means there is no body to drive, and the next fixed step tries again.
bool CarController::ensureRig() {
    if (rig_ && rig_->alive()) return true;
    rig_.reset();
    PhysicsWorld* pw = PhysicsWorld::of(world());
    auto* rb = object().getComponent<Rigidbody>();
    BodyProxy* body = nullptr;
    if (pw && rb) {
        for (auto& b : pw->impl().bodies)
            if (b->rb == rb) body = b.get();
    }
    if (!body) {
        // Logged once per enabling, not on every fixed step that fails.
        if (!reportedNoBody_) log::error("{}: CarController needs a Rigidbody in the physics on the same object; it does not drive", object().path());
        reportedNoBody_ = true;
        return false;
    }
    PhysicsWorld::Impl& im = pw->impl();
    auto rig = std::make_unique<Rig>();
    rig->rb = rb;
    rig->body = body;
    rig->tuning.m_suspensionStiffness = std::max(1.f, suspensionStiffness);
    rig->tuning.m_suspensionCompression = std::max(0.f, dampingCompression);
    rig->tuning.m_suspensionDamping = std::max(0.f, dampingRelaxation);
    rig->tuning.m_frictionSlip = std::max(0.f, frictionSlip);
    // Bullet wants centimetres here: a rest length of 0.35 m gives 35, enough travel to compress
    // the spring fully.
    rig->tuning.m_maxSuspensionTravelCm = suspensionRestLength * 100.f;
    rig->rays = std::make_unique<WheelRays>(im, body->body.get(), body->layer);
    auto vehicle = std::make_shared<Vehicle>(rig->tuning, body->body.get(), rig->rays.get());
    // Right is x, up is y and forward is z, which the wheel directions and the front test below
    // rely on.
    vehicle->setCoordinateSystem(0, 1, 2);
    // A sleeping chassis would not answer the engine, so it is kept awake. A bike's two wheels in
    // line cannot hold it upright, hence yaw only.
    body->neverSleeps = true;
    body->yawOnly = kind == VehicleKind::Bike;
    im.rebuildBody(*body);  // takes the flags above

    // Wheel layout: given, or from the body's box in its own frame.
    std::vector<Vec3> at = wheelPositions;
    // Bullet's chassis frame starts at the centre of mass, wheel positions at the object's origin.
    // With the centre at y -0.2, a wheel at y -0.5 is attached at y -0.3.
    const Vec3 com = rb->centerOfMass() * rb->transform().lossyScale();
    btVector3 lo(-1, -0.5f, -2), hi(1, 0.5f, 2);
    if (auto* shape = body->body->getCollisionShape(); shape && !body->parts.empty()) shape->getAabb(btTransform::getIdentity(), lo, hi);
    const Vec3 mn = fromBt(lo) + com, mx = fromBt(hi) + com;  // back in the object's frame
    const float y = mn.y;
    // Axles sit 15% of the length in from each end: a box from z -2 to 2 puts them at 1.4 and
    // -1.4.
    const float front = mx.z - (mx.z - mn.z) * 0.15f, rear = mn.z + (mx.z - mn.z) * 0.15f;
    if (at.empty()) {
        if (kind == VehicleKind::Bike) at = {{0, y, front}, {0, y, rear}};
        else {
            // Wheels stand 85% of the half width from the box's middle, which need not be x 0: a
            // box from 0 to 2 gives 1.85 and 0.15.
            const float side = (mx.x - mn.x) * 0.5f * 0.85f + (mn.x + mx.x) * 0.5f;
            const float left = (mn.x + mx.x) - side;
            at = {{left, y, front}, {side, y, front}, {left, y, rear}, {side, y, rear}};
        }
    }
    // Wheels at or ahead of the box's middle count as front, also when their positions were given.
    const float mid = (mn.z + mx.z) * 0.5f;
    const float radius = wheelRadius > 0.01f && std::isfinite(wheelRadius) ? wheelRadius : 0.4f;
    const float rest = suspensionRestLength > 0 && std::isfinite(suspensionRestLength) ? suspensionRestLength : 0.35f;
    const float weightPerWheel = rb->mass() * 9.81f / static_cast<float>(std::max<std::size_t>(1, at.size()));
    // Each spring may push with four times its share of the weight: 1200 kg on four wheels is 2943
    // N each, capped at 11772 N.
    rig->tuning.m_maxSuspensionForce = weightPerWheel * 4.f;
    for (Vec3 p : at) {
        const bool isFront = p.z >= mid;
        btWheelInfo& w = vehicle->addWheel(toBt(p - com), btVector3(0, -1, 0), btVector3(-1, 0, 0), rest, radius, rig->tuning, isFront);
        // Roll influence is not part of Bullet's tuning struct, so it is set on each wheel.
        w.m_rollInfluence = rollInfluence;
        w.m_maxSuspensionForce = rig->tuning.m_maxSuspensionForce;
        rig->front.push_back(isFront);
        // A truck drives all its wheels; the other kinds drive the rear ones only.
        rig->driven.push_back(kind == VehicleKind::Bike ? !isFront : !isFront || kind == VehicleKind::Truck);
    }
    // The world gets a plain pointer, the body shares ownership and the rig only watches, so the
    // rig notices when the body drops the vehicle.
    im.world.addAction(vehicle.get());
    body->actions.push_back(vehicle);
    rig->vehicle = vehicle.get();
    rig->action = vehicle;
    rig_ = std::move(rig);
    return true;
}

bool CarController::ready() const { return rig_ && rig_->alive(); }
int CarController::wheelCount() const { return ready() ? rig_->vehicle->getNumWheels() : 0; }
bool CarController::wheelOnGround(int i) const {
    return ready() && i >= 0 && i < rig_->vehicle->getNumWheels() && rig_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

float CarController::speed() const {
    // A live rig's body is this object's Rigidbody (the rig goes when the body leaves the physics).
    Rigidbody* rb = rig_ && rig_->alive() ? rig_->rb : object().getComponent<Rigidbody>();
    // Only motion along the nose counts: a sideways slide reads 0 and reversing reads negative.
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.f;
}

void CarController::fixedUpdate() {
    if (!ensureRig()) return;
    btRaycastVehicle& v = *rig_->vehicle;
    const float dt = Time::fixedDeltaTime();
    const float fwd = speed();

    float throttle = 0, steer = 0;
    bool brake = false, hand = false;
    if (playerControl) {
        if (Input* in = Input::current()) {
            if (in->key(Key::Up) || in->key(Key::W)) throttle += 1;
            if (in->key(Key::Down) || in->key(Key::S)) brake = true;
            if (in->key(Key::Left) || in->key(Key::A)) steer -= 1;
            if (in->key(Key::Right) || in->key(Key::D)) steer += 1;
            hand = in->key(Key::Space) || in->pad(PadButton::B);
            // The pad: the left stick (or d-pad) steers, the right trigger is the gas, the left the brake.
            steer += in->padMove().x;
            in->takeMovement();
            throttle += in->padAxis(PadAxis::RightTrigger);
            brake = brake || in->padAxis(PadAxis::LeftTrigger) > 0.3f;
        }
        // Sources add up before the clamp: a key and the gas pedal together still give 1, and left
        // with right cancels out.
        throttle += (gas_ ? 1.f : 0.f) + throttleValue_;
        brake = brake || brakePedal_ || brakeHeld_;
        steer += (right_ ? 1.f : 0.f) - (left_ ? 1.f : 0.f) + steerValue_;
        hand = hand || handbrake_;
        throttle = std::clamp(throttle, -1.f, 1.f);
        steer = std::clamp(steer, -1.f, 1.f);
    }
    // The brake pedal stops a car rolling forwards, then backs it up.
    bool braking = false;
    // Above 1 m/s the pedal brakes; at or below that, or when already rolling back, it replaces
    // any throttle with full reverse.
    if (brake) {
        if (fwd > 1.f) braking = true;
        else throttle = -1;
    }
    float engine = 0;
    // Past the speed limit the engine just stops pushing. Reverse gets 60% of the force: 4000 N
    // gives at most 2400 N backwards.
    if (throttle > 0 && fwd < maxSpeed) engine = maxMotorForce * throttle;
    if (throttle < 0 && fwd > -maxReverseSpeed) engine = maxMotorForce * 0.6f * throttle;
    throttleApplied_ = engine == 0 ? 0.f : throttle;
    brakeApplied_ = braking || hand;

    // Less lock at speed, and the wheel turns at a set rate.
    const float lock = maxSteerAngle * (1.f - 0.6f * std::clamp(std::abs(fwd) / std::max(1.f, maxSpeed), 0.f, 1.f));
    // A full lock here spans left to right, 60 degrees by default, so 2.5 per second is 150
    // degrees per second, or 3 in a 0.02 s step.
    steerAngle_ = approach(steerAngle_, steer * lock, std::max(0.f, steerSpeed) * maxSteerAngle * 2.f * dt);
    // With no throttle, 5% of the brake force keeps the vehicle from rolling on freely; this is
    // also what holds it without player control.
    const float idle = throttle == 0 ? maxBrakeForce * 0.05f : 0.f;
    for (int i = 0; i < v.getNumWheels(); ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (rig_->front[u]) v.setSteeringValue(glm::radians(steerAngle_), i);
        const int drivenCount = static_cast<int>(std::count(rig_->driven.begin(), rig_->driven.end(), true));
        // The engine force is shared out: 4000 N is 2000 N on each of two driven wheels, or 1000 N
        // on each of four.
        v.applyEngineForce(rig_->driven[u] ? engine / static_cast<float>(std::max(1, drivenCount)) : 0.f, i);
        float b = braking ? maxBrakeForce : idle;
        // The handbrake acts on the rear wheels only, at double force, in place of the pedal or
        // idle brake there.
        if (hand && !rig_->front[u]) b = maxBrakeForce * 2.f;
        v.setBrake(b, i);
    }
}

void CarController::update() {
    const float dt = Time::deltaTime();
    if (engineClip.empty() || !playerControl) stopEngine();
    else if (auto* audio = world().system<AudioSystem>()) {
        // Volume runs from 0.35 at rest to 1 at maxSpeed; half speed gives 0.675. A voice that has
        // stopped playing is started again below.
        const float v = 0.35f + 0.65f * std::clamp(std::abs(speed()) / std::max(1.f, maxSpeed), 0.f, 1.f);
        if (engineVoice_ && audio->voicePlaying(engineVoice_)) audio->setVolumeOf(engineVoice_, v);
        else engineVoice_ = audio->playLoop(object(), engineClip, v);
    }
    if (ready()) {
        btRaycastVehicle& v = *rig_->vehicle;
        // Surplus objects or wheels are left alone when the two counts differ.
        const std::size_t n = std::min(wheelObjects.size(), static_cast<std::size_t>(v.getNumWheels()));
        for (std::size_t i = 0; i < n; ++i) {
            Object* w = wheelObjects[i].get();
            if (!w) continue;
            // Must come before the transform is read. True starts from the chassis's motion state,
            // the interpolated pose, rather than the last physics step's.
            v.updateWheelTransform(static_cast<int>(i), true);
            const btTransform& t = v.getWheelInfo(static_cast<int>(i)).m_worldTransform;
            w->transform().setPositionAndRotation(fromBt(t.getOrigin()), fromBt(t.getRotation()));
        }
    }
    if (Object* lean = leanObject.get()) {
        const float amount = std::clamp(std::abs(speed()) / 10.f, 0.f, 1.f);
        // Lean grows with steering and with speed up to 10 m/s: half lock at 5 m/s gives a quarter
        // of maxLean, 6.25 of 25 degrees.
        const float angle = -maxLean * (maxSteerAngle > 0 ? steerAngle_ / maxSteerAngle : 0.f) * amount;
        lean->transform().setLocalRotation(glm::angleAxis(glm::radians(angle), Vec3(0, 0, 1)));
    }
    if (Object* arm = liftArm.get()) {
        // The arm's rest position is taken once, before it is first moved; taken every frame, the
        // offset would pile up.
        if (!liftRestKnown_) {
            liftRest_ = arm->transform().localPosition();
            liftRestKnown_ = true;
        }
        const float h = std::max(0.01f, liftHeight);
        // lift_ is a share of the height, so the speed is divided by it: 0.6 m/s over 1.2 m is 0.5
        // per second, two seconds for the whole way. The floor on h avoids dividing by zero.
        lift_ = approach(lift_, liftUp_ ? 1.f : 0.f, std::max(0.f, liftSpeed) * dt / h);
        arm->transform().setLocalPosition(liftRest_ + Vec3(0, h * lift_, 0));
    }
}

}  // namespace ds
