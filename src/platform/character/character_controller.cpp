/*
 * Moves an upright capsule by sweeping it through the physics world, and steers it from player
 * input. Each update turns the input into a camera-relative walk plus a fall, passes both to
 * move(), then takes velocity and footsteps from the distance really covered. move() pushes the
 * capsule out of overlaps, lifts it, slides it across and drops it again. The ground state it
 * stores decides whether the next move may step up or snap down, and whether the next update
 * resets the fall.
 */
#include "platform/character/character_controller.hpp"

#include "platform/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/detail/bullet_world.hpp"
#include "platform/render/camera.hpp"

namespace ds {

namespace {

// The first solid thing the capsule meets on its way; surfaces it is leaving do not stop it.
struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
    // from and to must differ, because their difference is normalized; move() returns before
    // building a Sweep for a near-zero distance.
    Sweep(const PhysicsWorld::Impl& im, const btCollisionObject* self, int layer, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), im_(im), self_(self), layer_(layer), dir_((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return im_.solidFor(static_cast<const btCollisionObject*>(proxy->m_clientObject), layer_, self_);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning the closest fraction so far leaves the result untouched and the search goes
        // on. A floor with normal (0,1,0) gives 0 against a level move, so it cannot block
        // walking.
        if (n.dot(dir_) > -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld::Impl& im_;
    const btCollisionObject* self_;
    int layer_;
    btVector3 dir_;
};

}  // namespace

CharacterController::CharacterController() { setCenter({0, 1, 0}); }

void CharacterController::describe(ClassInfo<CharacterController>& c) {
    c.inherits<CapsuleCollider>()
        .field("stepOffset", &CharacterController::stepOffset)
        .field("slopeLimit", &CharacterController::slopeLimit)
        .field("skinWidth", &CharacterController::skinWidth)
        .field("walkSpeed", &CharacterController::walkSpeed)
        .field("runSpeed", &CharacterController::runSpeed)
        .field("turnSpeed", &CharacterController::turnSpeed)
        .field("playerInput", &CharacterController::playerInput)
        .field("selfMove", &CharacterController::selfMove)
        .field("cameraTransform", &CharacterController::cameraTransform)
        .field("touchPad", &CharacterController::touchPad)
        .field("footstepClip", &CharacterController::footstepClip)
        .field("stride", &CharacterController::stride)
        .method("SetRun", &CharacterController::SetRun);
}
DS_REGISTER(CharacterController)

bool CharacterController::move(Vec3 motion) {
    // A NaN or infinity would stay in the position for good, so such a motion is dropped and the
    // last ground state stands.
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) return grounded_;
    Transform& t = transform();
    ColliderProxy* p = physicsProxy();
    PhysicsWorld* pw = PhysicsWorld::of(world());
    if (!p || !pw || !p->object) {
        // Outside the physics there is nothing to bump into.
        t.setPosition(t.position() + motion);
        grounded_ = false;
        return false;
    }
    PhysicsWorld::Impl& im = pw->impl();
    auto* shape = static_cast<btConvexShape*>(p->shape.get());
    btCollisionObject* self = p->object.get();
    const int layer = object().layer();
    // World-space vector from the object's origin to the capsule's centre. All sweeps work on the
    // centre; the offset comes off again when the position is written back.
    const Vec3 offset = t.transformPoint(center()) - t.position();
    btVector3 pos = toBt(t.position() + offset);
    const float skin = std::clamp(skinWidth, 0.001f, 0.2f);
    const float step = std::max(0.f, stepOffset);
    // Smallest upward part of a walkable normal: a limit of 45 degrees gives about 0.71. The cap
    // at 89 keeps it above zero, so a vertical wall never counts as ground.
    const float minUp = std::cos(glm::radians(std::clamp(slopeLimit, 0.f, 89.f)));
    auto at = [](const btVector3& v) { return btTransform(btQuaternion::getIdentity(), v); };

    // Out of anything it was pushed into first.
    for (int round = 0; round < 4; ++round) {
        // contactTest reads the object's own transform, so each round has to place it at the
        // corrected position. Leaving one body can press it into another, hence several rounds.
        self->setWorldTransform(at(pos));
        struct Push : btCollisionWorld::ContactResultCallback {
            const PhysicsWorld::Impl* im;
            const btCollisionObject* self;
            int layer;
            btVector3 push{0, 0, 0};
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                return im->solidFor(static_cast<const btCollisionObject*>(proxy->m_clientObject), layer, self);
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper*, int, int) override {
                if (cp.getDistance() >= -1e-4f) return 0;
                // Bullet's normal points from B towards A. It is flipped when the capsule is B, so
                // the push always leads out of the other body.
                const btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
                push += n * (-cp.getDistance());
                return 0;
            }
        } push;
        push.im = &im;
        push.self = self;
        push.layer = layer;
        im.world.contactTest(self, push);
        if (push.push.length2() < 1e-10f) break;
        pos += push.push;
    }

    btVector3 hitPoint(0, 0, 0);
    auto sweep = [&](const btVector3& from, const btVector3& to, btVector3* normal) -> float {
        if ((to - from).length2() < 1e-12f) return 1.f;
        Sweep cb(im, self, layer, from, to);
        im.world.convexSweepTest(shape, at(from), at(to), cb, 0);
        if (!cb.hasHit()) return 1.f;
        if (normal) *normal = cb.m_hitNormalWorld.normalized();
        // Written only on a hit, so hitPoint is meaningful only after a fraction below 1.
        hitPoint = cb.m_hitPointWorld;
        return cb.m_closestHitFraction;
    };
    // Moves towards `to`, stopping a skin short of what it meets; returns the share travelled.
    auto travel = [&](const btVector3& delta, btVector3* normal) -> float {
        const float len = delta.length();
        if (len < 1e-7f) return 1.f;
        const float f = sweep(pos, pos + delta, normal);
        // With a length of 2, a hit at 0.5 and a skin of 0.05, the capsule moves 0.95, yet 0.5 is
        // returned. The max stops it backing away when it is already within the skin.
        const float go = f >= 1.f ? len : std::max(0.f, f * len - skin);
        pos += delta * (go / len);
        return f;
    };

    const btVector3 horiz(motion.x, 0, motion.z);
    const bool walking = horiz.length2() > 1e-10f;
    // Up by a step (and any upward motion), across, then down again to the ground.
    float lifted = 0;
    // The step is added only when walking from the ground, so an airborne capsule cannot climb
    // ledges.
    if (motion.y > 0 || (walking && grounded_)) {
        const float want = std::max(0.f, motion.y) + (walking && grounded_ ? step : 0.f);
        const btVector3 before = pos;
        travel(btVector3(0, want, 0), nullptr);
        // A ceiling may cut the lift short, so the real rise is measured for the drop below.
        lifted = pos.y() - before.y();
    }
    btVector3 remaining = horiz;
    for (int i = 0; i < 4 && remaining.length2() > 1e-10f; ++i) {
        btVector3 n(0, 1, 0);
        const float f = travel(remaining, &n);
        if (f >= 1.f) break;
        remaining *= (1.f - f);
        // A wall (or a slope too steep to walk) is slid along across the ground only.
        if (n.y() < minUp) {
            n.setY(0);
            // A normal pointing straight down has no sideways part to slide along, so the move
            // ends here.
            if (n.length2() < 1e-8f) break;
            n.normalize();
        }
        // Removes the part heading into the surface: (0.5,0,0.5) against a wall with normal
        // (-1,0,0) leaves (0,0,0.5) for the next pass.
        remaining -= n * remaining.dot(n);
        remaining.setY(0);
    }
    const float fallBy = std::max(0.f, -motion.y);
    const float snap = grounded_ && motion.y <= 0 ? step : 0.f;  // follows the ground down steps and slopes
    const float down = lifted + fallBy + snap;
    bool onGround = false;
    if (down > 0) {
        btVector3 n(0, 1, 0);
        const float f = sweep(pos, pos - btVector3(0, down, 0), &n);
        if (f < 1.f) {
            pos.setY(pos.y() - std::max(0.f, f * down - skin));
            // Standing: on a walkable slope, or on an edge under the rounded bottom of the capsule.
            const float capCenter = pos.y() - std::max(0.f, height() * std::abs(t.lossyScale().y) * 0.5f - radius() * std::abs(t.lossyScale().x));
            // An edge can give a normal beyond the slope limit, so the contact height decides too.
            // With height 2, radius 0.5, scale 1 and the centre at 1, the lower sphere's centre is
            // at 0.5 and a contact below 0.25 counts as standing.
            onGround = n.y() >= minUp || hitPoint.y() < capCenter - radius() * 0.5f;
        } else {
            // Nothing was found even within the snap distance, so the snap is left out and walking
            // off a ledge becomes a plain fall.
            pos.setY(pos.y() - (lifted + fallBy));
        }
    }
    self->setWorldTransform(at(pos));
    // The object was moved by hand, so its broadphase box must be refreshed for other queries to
    // find it here.
    im.world.updateSingleAabb(self);
    grounded_ = onGround;
    t.setPosition(fromBt(pos) - offset);
    p->synced = t.localToWorld();
    return grounded_;
}

void CharacterController::update() {
    if (!selfMove) return;
    const float dt = Time::deltaTime();
    // dt divides the velocity below; written this way the test rejects NaN as well as zero.
    if (!(dt > 0)) return;
    Vec2 axis(0);
    bool run = runHeld_;
    if (playerInput) {
        if (TouchPad* pad = touchPad.get()) {
            axis = pad->axis();
            run = run || pad->running();
        } else if (const Input* in = world().system<Input>()) {
            axis.x = (in->key(Key::Right) || in->key(Key::D) ? 1.f : 0.f) - (in->key(Key::Left) || in->key(Key::A) ? 1.f : 0.f);
            axis.y = (in->key(Key::Up) || in->key(Key::W) ? 1.f : 0.f) - (in->key(Key::Down) || in->key(Key::S) ? 1.f : 0.f);
            axis += in->padMove();
            in->takeMovement();
            run = run || in->key(Key::LeftShift) || in->pad(PadButton::LeftStick);
            // Two keys at once give (1,1), which would walk about 1.41 times too fast. Shorter
            // stick input keeps its length.
            if (glm::length(axis) > 1.f) axis = glm::normalize(axis);
        }
    }
    // The camera's ground plane: forward and right without their tilt.
    Vec3 fwd(0, 0, 1), right(1, 0, 0);
    const Transform* cam = nullptr;
    if (Object* c = cameraTransform.get()) cam = &c->transform();
    else if (Camera* m = Camera::main()) cam = &m->transform();
    if (cam) {
        Vec3 f = cam->forward();
        f.y = 0;
        // A camera looking straight up or down has no level direction, so the world axes stay in
        // use.
        if (glm::length(f) > 1e-4f) {
            fwd = glm::normalize(f);
            right = Vec3(fwd.z, 0, -fwd.x);
        }
    }
    // Kept apart from the direction so that half a stick gives half speed; the cap also covers the
    // touch pad, whose axis is not normalized above.
    const float amount = std::min(1.f, glm::length(axis));
    running_ = run && amount > 0;
    Vec3 dir = right * axis.x + fwd * axis.y;
    if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);
    const Vec3 walk = dir * ((running_ ? runSpeed : walkSpeed) * amount);

    const float g = std::abs(Physics::gravity().y);
    // Uses the ground state of the previous move. In the air, speed grows by g * dt each update up
    // to 50.
    fall_ = grounded_ ? 0.f : std::min(fall_ + g * dt, 50.f);
    const Vec3 before = transform().position();
    move(Vec3(walk.x, -fall_, walk.z) * dt);
    // Measured from the real displacement, so walking against a wall gives little speed and few
    // footsteps.
    velocity_ = (transform().position() - before) / dt;
    if (!footstepClip.empty() && grounded_ && amount > 0.01f) {
        walked_ += glm::length(Vec2(velocity_.x, velocity_.z)) * dt;
        // The lower bound keeps a zero stride from playing a sound on every update.
        if (walked_ >= std::max(stride, 0.1f)) {
            walked_ = 0;
            if (auto* audio = world().system<AudioSystem>()) audio->playOneShot(object(), footstepClip, running_ ? 0.8f : 0.5f);
        }
    }

    if (amount > 0.01f) {
        Transform& t = transform();
        const Vec3 f = t.forward();
        const float have = glm::degrees(std::atan2(f.x, f.z));
        const float want = glm::degrees(std::atan2(dir.x, dir.z));
        // Takes the shorter way round: from 170 to -170 degrees, -340 + 540 is 200, and less 180
        // that leaves a turn of 20.
        float diff = std::fmod(want - have + 540.f, 360.f) - 180.f;
        const float maxTurn = std::max(0.f, turnSpeed) * dt;
        diff = std::clamp(diff, -maxTurn, maxTurn);
        // Built from the heading alone, so any tilt of the object is dropped once it walks.
        t.setRotation(glm::angleAxis(glm::radians(have + diff), Vec3(0, 1, 0)));
    }
}

}  // namespace ds
