/*
 * Keeps a body's settings and velocities and passes them to Bullet while the body has a proxy.
 * Setters check and store a value, then hand the component to the world's PhysicsWorld; the
 * velocity and force methods act directly on the proxy's btRigidBody. proxy_ decides where state
 * is read: from Bullet when it is set, otherwise from the transform and the stored fields.
 * Velocities and forces given to a kinematic body are dropped.
 */
#include "platform/physics/rigidbody.hpp"

#include <cmath>

#include "platform/core/log.hpp"
#include "platform/physics/detail/bullet_world.hpp"

namespace ds {

namespace {
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void Rigidbody::describe(ClassInfo<Rigidbody>& c) {
    // Most entries name a getter and a setter, not the field, so a write through them meets the
    // same checks and pushes as a direct call.
    c.inherits<Behaviour>()
        .property("mass", &Rigidbody::mass, &Rigidbody::setMass)
        .property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setIsKinematic)
        .property("useGravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity)
        .property("drag", &Rigidbody::drag, &Rigidbody::setDrag)
        .property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::setAngularDrag)
        .property("freezeRotation", &Rigidbody::freezeRotation, &Rigidbody::setFreezeRotation)
        .property("centerOfMass", &Rigidbody::centerOfMass, &Rigidbody::setCenterOfMass)
        .property("continuous", &Rigidbody::continuous, &Rigidbody::setContinuous)
        .property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity)
        .property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity)
        .method("SetKinematic", &Rigidbody::setIsKinematic)
        .method("WakeUp", &Rigidbody::wakeUp);
}
DS_REGISTER(Rigidbody)

void Rigidbody::onEnable() {
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().addBody(*this);
}

void Rigidbody::onDisable() {
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().removeBody(*this);
}

void Rigidbody::pushSettings() {
    // Without a proxy there is no Bullet body to update, and the field alone keeps the new
    // setting.
    if (!proxy_) return;
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().bodySettingsChanged(*this);
}

void Rigidbody::setMass(float kg) {
    // Written as !(kg > 0) so that NaN, for which the comparison is false, is refused too. mass_
    // stays finite and above zero, which the division in addForce relies on.
    if (!(kg > 0) || !std::isfinite(kg)) {
        log::error("{}: Rigidbody mass {} refused: it must be above 0 (kept {})", object().path(), kg, mass_);
        return;
    }
    mass_ = kg;
    pushSettings();
}

void Rigidbody::setIsKinematic(bool on) {
    if (on == kinematic_) return;
    kinematic_ = on;
    // Cleared before the world is told, so setKinematic receives a body that already has its new
    // state and no stored motion.
    if (on) velocity_ = angularVelocity_ = Vec3(0);
    if (!proxy_) return;
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().setKinematic(*this);
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    pushSettings();
}

void Rigidbody::setDrag(float d) {
    if (!(d >= 0) || !std::isfinite(d)) {
        log::error("{}: Rigidbody drag {} refused: it must be 0 or more", object().path(), d);
        return;
    }
    drag_ = d;
    pushSettings();
}

void Rigidbody::setAngularDrag(float d) {
    if (!(d >= 0) || !std::isfinite(d)) {
        log::error("{}: Rigidbody angularDrag {} refused: it must be 0 or more", object().path(), d);
        return;
    }
    angularDrag_ = d;
    pushSettings();
}

void Rigidbody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    pushSettings();
}

void Rigidbody::setCenterOfMass(Vec3 c) {
    if (!finite(c)) {
        log::error("{}: Rigidbody centerOfMass refused: it must be a finite point", object().path());
        return;
    }
    centerOfMass_ = c;
    pushSettings();
}

void Rigidbody::setContinuous(bool on) {
    continuous_ = on;
    pushSettings();
}

// Bullet's value comes first because addForce on a body with a proxy changes the velocity there
// and leaves velocity_ as it was.
Vec3 Rigidbody::velocity() const { return proxy_ ? fromBt(proxy_->body->getLinearVelocity()) : velocity_; }

void Rigidbody::setVelocity(Vec3 v) {
    if (!finite(v)) {
        log::error("{}: Rigidbody velocity refused: it must be finite", object().path());
        return;
    }
    if (kinematic_) return;  // a kinematic body goes where its transform goes
    velocity_ = v;
    // Bullet does not move a sleeping body, so without activate the new velocity would wait until
    // something else woke it.
    if (proxy_) {
        proxy_->body->setLinearVelocity(toBt(v));
        proxy_->body->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const { return proxy_ ? fromBt(proxy_->body->getAngularVelocity()) : angularVelocity_; }

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (!finite(w)) {
        log::error("{}: Rigidbody angularVelocity refused: it must be finite", object().path());
        return;
    }
    if (kinematic_) return;
    // With rotation frozen any request becomes zero, and that zero is also what Bullet gets.
    angularVelocity_ = freezeRotation_ ? Vec3(0) : w;
    if (proxy_) {
        proxy_->body->setAngularVelocity(toBt(angularVelocity_));
        proxy_->body->activate(true);
    }
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    if (!finite(f)) {
        log::error("{}: Rigidbody force refused: it must be finite", object().path());
        return;
    }
    if (kinematic_) return;
    // With a mass of 2, an impulse of 10 adds 5 to the stored velocity and a velocity change of 10
    // adds 10. Force and Acceleration need a step's duration to become a velocity, so they are
    // dropped.
    if (!proxy_) {
        // Outside the physics only the instant changes can be kept.
        if (mode == ForceMode::Impulse) velocity_ += f / mass_;
        if (mode == ForceMode::VelocityChange) velocity_ += f;
        return;
    }
    btRigidBody& b = *proxy_->body;
    // Bullet divides by the mass, so the two modes that ignore mass multiply by it first: an
    // acceleration of 3 on a mass of 2 is sent as a force of 6.
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(toBt(f)); break;
        case ForceMode::Acceleration: b.applyCentralForce(toBt(f * mass_)); break;
        case ForceMode::Impulse: b.applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b.applyCentralImpulse(toBt(f * mass_)); break;
    }
    b.activate(true);
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
    if (!finite(f) || !finite(p)) {
        log::error("{}: Rigidbody force refused: it must be finite", object().path());
        return;
    }
    if (kinematic_) return;
    if (!proxy_) {
        // Outside the physics only the instant changes can be kept.
        if (mode == ForceMode::Impulse) velocity_ += f / mass_;
        if (mode == ForceMode::VelocityChange) velocity_ += f;
        return;
    }
    btRigidBody& b = *proxy_->body;
    // Bullet takes the point as an offset from the centre of mass in world axes; p itself would
    // give a torque that grows with distance from the world origin.
    const btVector3 rel = toBt(p) - b.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b.applyForce(toBt(f), rel); break;
        case ForceMode::Acceleration: b.applyForce(toBt(f * mass_), rel); break;
        case ForceMode::Impulse: b.applyImpulse(toBt(f), rel); break;
        case ForceMode::VelocityChange: b.applyImpulse(toBt(f * mass_), rel); break;
    }
    b.activate(true);
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    if (!finite(t)) {
        log::error("{}: Rigidbody torque refused: it must be finite", object().path());
        return;
    }
    // Unlike addForce, nothing is kept for a body without a proxy, not even the instant modes.
    if (kinematic_ || !proxy_ || freezeRotation_) return;
    btRigidBody& b = *proxy_->body;
    switch (mode) {
        case ForceMode::Force: b.applyTorque(toBt(t)); break;
        case ForceMode::Impulse: b.applyTorqueImpulse(toBt(t)); break;
        // Bullet applies the inverse inertia to what it is given. Multiplying by the inertia first
        // cancels that, so t itself becomes the angular change, about world axes.
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Through the body's inertia, so the change does not depend on its mass.
            const btVector3 scaled = b.getInvInertiaTensorWorld().inverse() * toBt(t);
            if (mode == ForceMode::Acceleration) b.applyTorque(scaled);
            else b.applyTorqueImpulse(scaled);
            break;
        }
    }
    b.activate(true);
}

Vec3 Rigidbody::position() const {
    if (!proxy_) return transform().position();
    // Bullet's body origin is the centre of mass, so the scaled, rotated offset is taken away to
    // get the object's origin. With centerOfMass (0, -0.5, 0), scale 2, no rotation and the body
    // at height 4, the result is height 5.
    const btTransform& t = proxy_->body->getWorldTransform();
    return fromBt(t.getOrigin()) - fromBt(t.getRotation()) * (centerOfMass_ * transform().lossyScale());
}

Quat Rigidbody::rotation() const { return proxy_ ? fromBt(proxy_->body->getWorldTransform().getRotation()) : transform().rotation(); }

bool Rigidbody::isSleeping() const { return proxy_ && !kinematic_ && !proxy_->body->isActive(); }

void Rigidbody::wakeUp() {
    if (proxy_) proxy_->body->activate(true);
}

}  // namespace ds
