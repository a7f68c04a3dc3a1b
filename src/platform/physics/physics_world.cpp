/*
 * Keeps a Bullet world in step with the game's colliders and rigidbodies. A registered component
 * and its Bullet object find each other through a proxy, held in the component's `proxy_` and in
 * the object's user pointer, with the user index telling which kind of proxy it is. Registration
 * decides whether a collider stands alone or becomes a part of a body, and moves it over when
 * bodies come and go. A fixed step pushes moved transforms in, simulates, writes poses back,
 * compares the contacts with the pair table, sweeps fast bodies past triggers, and calls game
 * handlers last. Queries read the same world and translate Bullet's objects back into colliders.
 */
#include "platform/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/physics/detail/bullet_world.hpp"
#include "platform/physics/detail/test_switches.hpp"

namespace ds {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The rotation is checked through the quaternion drawn from the basis, so that four numbers stand
// in for the nine of the matrix.
bool finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(q.w()) && std::isfinite(q.x()) &&
           std::isfinite(q.y()) && std::isfinite(q.z());
}

// Drops the sign of each axis: a mirrored scale of (-2, 1, 1) sizes a shape as (2, 1, 1) does. A
// zero stays zero, and addCollider and rebuildCollider turn it away.
Vec3 absScale(const Transform& t) { return glm::abs(t.lossyScale()); }

// Bullet's damping keeps (1 - d)^dt of the velocity per step; drag here keeps 1 / (1 + drag dt).
float bulletDamping(float drag, float dt) {
    // Written as negated comparisons so that a NaN in either value also ends in no damping.
    if (!(drag > 0) || !(dt > 0)) return 0;
    // Solves (1 - d)^dt = 1 / (1 + drag dt) for d. With drag 1 and dt 0.02, d is 1 - 1.02^-50,
    // about 0.63; one step then keeps 0.37^0.02, about 0.98, which is 1 / 1.02. The result depends
    // on dt, so it has to be worked out again when the step length changes.
    return std::clamp(1.f - std::pow(1.f + drag * dt, -1.f / dt), 0.f, 1.f);
}

// Origins closer than 1e-6 (1e-12 squared) count as equal. The absolute value around the dot
// product is there because q and -q are the same rotation. The slack keeps rounding noise from
// passing as a part that moved within its body.
bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f && std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.f) < 1e-7f;
}

}  // namespace

// --- Impl: construction ------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    // Row x holds in bit y whether layers x and y collide. The array has no initializer, so the
    // rows are filled here: to begin with, every layer meets every other.
    for (auto& m : layerMatrix) m = 0xffffffffu;
    filter.impl = this;
    // With a callback set, Bullet asks it instead of comparing groups and masks, so the 1 and -1
    // given when objects are added do not decide which pairs form.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Only what moved gets a new box: static level geometry is never touched again.
    world.setForceUpdateAllAabbs(false);
}

// Bullet holds plain pointers to the objects and actions, while `bodies` and `colliders` are
// declared after `world` and so are destroyed before it. Hence everything must be taken out of the
// world here, while both sides still exist. Actions go before their shared pointers are dropped.
PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        for (auto& a : b->actions) world.removeAction(a.get());
        b->actions.clear();
        if (b->inWorld) world.removeRigidBody(b->body.get());
        // Reached through the handle rather than `rb`: the component may be gone before the
        // physics is, and then there is no `proxy_` left to clear.
        if (Rigidbody* rb = b->handle.get()) rb->proxy_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->inWorld) world.removeCollisionObject(c->object.get());
        if (Collider* col = c->handle.get()) {
            col->proxy_ = nullptr;
            // Balances the watch that addCollider asked for, one for each collider.
            col->world().unwatchTransform(col->transform());
        }
    }
}

// --- filtering ---------------------------------------------------------------------------------

namespace {
// The user index must be looked at before the cast, because a body's user pointer leads to a
// BodyProxy, not a ColliderProxy.
bool isTriggerObject(const btCollisionObject* o) {
    return o->getUserIndex() == kOwnerCollider && static_cast<const ColliderProxy*>(o->getUserPointer())->kind == ProxyKind::Trigger;
}

// What pairAllowed needs to know about one object of a pair. `solid` is false for triggers alone,
// and `dynamic` is true for bodies that are not kinematic. `body` is set for a body and for a
// trigger riding on one.
struct Side {
    bool moving = false, solid = true, dynamic = false;
    int layer = 0;
    const BodyProxy* body = nullptr;
};
// Takes whatever is not marked as a body to be a collider's own object, so the caller must have
// ruled out objects with neither mark, as pairAllowed does.
Side sideOf(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kOwnerBody) {
        auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
        s.moving = true;
        s.dynamic = !b->kinematic();
        s.layer = b->layer;
        s.body = b;
        return s;
    }
    auto* c = static_cast<const ColliderProxy*>(o->getUserPointer());
    s.layer = c->layer;
    switch (c->kind) {
        case ProxyKind::Static: break;
        case ProxyKind::Trigger:
            s.solid = false;
            // A trigger without a body counts as standing still and so forms no pair with level
            // geometry. One that rides on a body counts as moving, and can meet static colliders
            // and other triggers.
            s.moving = c->body != nullptr;
            s.body = c->body;
            break;
        case ProxyKind::Character: s.moving = true; break;
        case ProxyKind::BodyPart: break;
    }
    return s;
}
}  // namespace

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    return impl->pairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                             static_cast<const btCollisionObject*>(p1->m_clientObject));
}

// Decides whether two objects may form a pair at all; the broadphase filter and the continuous
// sweep both go by it. A character against a wall is refused, since neither is dynamic. A
// character against a resting trigger is allowed, since one side moves and the other is not solid.
bool PhysicsWorld::Impl::pairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
    if (!o0 || !o1 || (o0->getUserIndex() != kOwnerBody && o0->getUserIndex() != kOwnerCollider) ||
        (o1->getUserIndex() != kOwnerBody && o1->getUserIndex() != kOwnerCollider))
        return false;
    const Side a = sideOf(o0), b = sideOf(o1);
    // Static against static never meets, and two solids need a dynamic body to push.
    if (!a.moving && !b.moving) return false;
    if (a.solid && b.solid && !a.dynamic && !b.dynamic) return false;
    // Keeps a trigger from reacting to the body it rides on, and two triggers of one body from
    // reacting to each other.
    if (a.body && a.body == b.body) return false;
    // Looking at one row is enough because setLayerCollision writes both halves of the matrix.
    return (layerMatrix[a.layer] >> b.layer) & 1u;
}

// Here "solid" takes in static colliders, characters and bodies, kinematic or not; triggers are
// left out, and so is `self`. An object with neither mark gets layer -1 and is refused. `layer`
// indexes the matrix unchecked, so the caller must pass 0..31.
bool PhysicsWorld::Impl::solidFor(const btCollisionObject* o, int layer, const btCollisionObject* self) const {
    if (!o || o == self || isTriggerObject(o)) return false;
    const int other = o->getUserIndex() == kOwnerBody ? static_cast<const BodyProxy*>(o->getUserPointer())->layer
                      : o->getUserIndex() == kOwnerCollider ? static_cast<const ColliderProxy*>(o->getUserPointer())->layer
                                                            : -1;
    return other >= 0 && ((layerMatrix[layer] >> other) & 1u);
}

// A collider's own object answers by itself, and `childIndex` is ignored there because for a mesh
// it may be a triangle. A body with a single shape has one possible answer. For a compound,
// `childIndex` is the place in `parts`, which holds because rebuildBody adds the children in that
// order. An index out of range, -1 included, gives null.
ColliderProxy* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == kOwnerCollider) return static_cast<ColliderProxy*>(o->getUserPointer());
    if (o->getUserIndex() != kOwnerBody) return nullptr;
    auto* b = static_cast<BodyProxy*>(o->getUserPointer());
    if (b->parts.empty()) return nullptr;
    if (b->singleShape) return b->parts[0];
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= b->parts.size()) return nullptr;
    return b->parts[static_cast<std::size_t>(childIndex)];
}

// Asks the object for its layer now rather than using the stored `p.layer`, so a query follows a
// layer change at once, while contacts keep the old layer until the next sync files the collider
// anew.
bool PhysicsWorld::Impl::colliderPasses(const ColliderProxy& p, LayerMask mask, bool hitTriggers) const {
    if (p.kind == ProxyKind::Trigger && !hitTriggers) return false;
    return mask.has(p.collider->object().layer());
}

// Bullet asks the filter when two boxes begin to overlap, not again for pairs it already has.
// Taking an object out and putting it back drops its pairs and has them judged by the current
// matrix. Sleeping dynamic bodies are woken by this, through addBodyToWorld.
void PhysicsWorld::Impl::refilterAll() {
    for (auto& b : bodies)
        if (b->inWorld) {
            removeBodyFromWorld(*b);
            addBodyToWorld(*b);
        }
    for (auto& c : colliders)
        if (c->inWorld) placeOwnObject(*c);
}

// --- poses ---------------------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::colliderFrame(const ColliderProxy& p) const {
    // The object's scale moves the centre but is not part of the returned pose, since Bullet
    // transforms carry none; makeShape works the scale into the shape instead.
    const Transform& t = p.collider->transform();
    return toBt(t.transformPoint(p.collider->center()), t.rotation());
}

// Bullet takes a body's origin as its centre of mass, so this is the pose of that point, not of
// the object. writeBack does the reverse.
btTransform PhysicsWorld::Impl::bodyFrame(const BodyProxy& b) const {
    const Transform& t = b.rb->transform();
    return toBt(t.transformPoint(b.rb->centerOfMass()), t.rotation());
}

// A Rigidbody that has no proxy is passed over, so colliders under a switched-off body belong to
// the next registered one further up. addBody and removeBody rely on this by setting or clearing
// `proxy_` before they ask.
BodyProxy* PhysicsWorld::Impl::hostOf(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (auto rb = t->object().getComponent<Rigidbody>(); rb && rb->proxy_) return rb->proxy_;
    return nullptr;
}

// --- shapes --------------------------------------------------------------------------------------

bool PhysicsWorld::Impl::makeShape(ColliderProxy& p) {
    // Builds the shape at `p.scale`, which must be up to date and above zero on each axis.
    // Assigning it frees the old shape, and Bullet objects point at shapes without owning them. So
    // callers first take the object out of the world, and a body with this part is given its empty
    // shape.
    const Collider& c = *p.collider;
    const Vec3 s = p.scale;
    std::unique_ptr<btCollisionShape> shape;
    p.meshArray.reset();
    switch (c.shape()) {
        case Collider::Shape::Box: {
            const Vec3 half = static_cast<const BoxCollider&>(c).size() * 0.5f * s;
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // The margin lies inside the box; keep it well inside small boxes.
            const float smallest = std::min({half.x, half.y, half.z});
            // A half size of 0.05, for instance, gets a margin of 0.01.
            if (smallest < 0.2f) box->setMargin(smallest * 0.2f);
            shape = std::move(box);
            break;
        }
        case Collider::Shape::Sphere:
            // Bullet has no stretched spheres, so the largest axis wins: radius 0.5 at scale (1,
            // 3, 2) becomes 1.5.
            shape = std::make_unique<btSphereShape>(static_cast<const SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z}));
            break;
        case Collider::Shape::Capsule:
        case Collider::Shape::Character: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = cap.direction();
            // Length follows the scale along the capsule's axis, and thickness the larger of the
            // other two, so the cross-section stays round.
            float axial = s[axis], radial = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) radial = std::max(radial, s[i]);
            const float r = cap.radius() * radial, h = cap.height() * axial;
            // Bullet's capsule height runs between the centres of the two caps, hence h - 2r:
            // radius 0.5 and height 2 give a middle piece of 1. When nothing is left between the
            // caps, as with radius 0.5 and height 1, the shape is a sphere.
            if (h <= 2 * r) shape = std::make_unique<btSphereShape>(r);
            else if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, h - 2 * r);
            else if (axis == 2) shape = std::make_unique<btCapsuleShapeZ>(r, h - 2 * r);
            else shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
            break;
        }
        case Collider::Shape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            // The index array below keeps pointers into `meshVertices` and `meshIndices` rather
            // than copies. Both must stay untouched for as long as the shape is in use, which is
            // why they live in the proxy.
            p.meshVertices.clear();
            p.meshVertices.reserve(m.vertices().size() * 3);
            for (Vec3 v : m.vertices()) {
                p.meshVertices.push_back(v.x * s.x);
                p.meshVertices.push_back(v.y * s.y);
                p.meshVertices.push_back(v.z * s.z);
            }
            p.meshIndices = m.triangles();
            p.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(p.meshIndices.size() / 3), p.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
                static_cast<int>(m.vertices().size()), p.meshVertices.data(), static_cast<int>(3 * sizeof(float)));
            // The triangle tree is built here from the scaled vertices, so a new scale means a
            // whole new shape. syncCollider therefore sends a scale change through
            // rebuildCollider.
            shape = std::make_unique<btBvhTriangleMeshShape>(p.meshArray.get(), true);
            break;
        }
    }
    shape->setUserPointer(&p);
    p.shape = std::move(shape);
    return true;
}

// --- own collision objects -------------------------------------------------------------------------

void PhysicsWorld::Impl::placeOwnObject(ColliderProxy& p) {
    // Serves both as first placement and as refiling. An object already in the world is taken out
    // and added again, which makes Bullet judge its pairs anew with the kind, layer and shape it
    // has now. The Bullet object is made once and reused, so its address stays the same.
    if (!p.object) {
        p.object = std::make_unique<btCollisionObject>();
        p.object->setUserPointer(&p);
        p.object->setUserIndex(kOwnerCollider);
    }
    btCollisionObject* o = p.object.get();
    if (p.inWorld) {
        world.removeCollisionObject(o);
        p.inWorld = false;
    }
    o->setCollisionShape(p.shape.get());
    // The kind may have changed since the last placement: a detached part turns static, a trigger
    // gains or loses its body. The marks of the earlier kind are wiped before the new ones are
    // set.
    int flags = o->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CHARACTER_OBJECT);
    switch (p.kind) {
        case ProxyKind::Static: flags |= btCollisionObject::CF_STATIC_OBJECT; break;
        case ProxyKind::Trigger:
            // Bullet still finds contacts for a trigger, which collectPairs needs, but the solver
            // does not push anything because of them.
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE |
                     (p.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
            break;
        case ProxyKind::Character: flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CHARACTER_OBJECT; break;
        // A part is represented by its body, so it stays out of the world here; it was already
        // removed above if it had been in.
        case ProxyKind::BodyPart: return;
    }
    o->setCollisionFlags(flags);
    const bool moving = (flags & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    // With the forced box update switched off, a step renews boxes of active objects alone.
    // Kinematic ones are kept awake for that, and static ones sleep, so syncCollider has to renew
    // their boxes itself.
    o->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    o->setFriction(p.collider->friction());
    o->setRestitution(p.collider->bounciness());
    const btTransform t = colliderFrame(p);
    if (finite(t)) {
        o->setWorldTransform(t);
        o->setInterpolationWorldTransform(t);
    }
    const Object& obj = p.collider->object();
    // Records the pose just used, so that the next sync does not take it for a move.
    p.synced = obj.transform().localToWorld();
    p.layer = obj.layer();
    world.addCollisionObject(o, 1, -1);
    p.inWorld = true;
    if (indexable(p) && p.treeRef < 0) ++treeChanges;  // looked at one by one until the tree is made again
    moversDirty = true;
}

// Works for a collider that has no object yet, as when addCollider hands a fresh one to
// attachPart: `inWorld` is then false and there is no tree entry. The tree's slot is emptied, not
// erased, so the references of the other colliders stay right.
void PhysicsWorld::Impl::removeOwnObject(ColliderProxy& p) {
    if (p.inWorld) world.removeCollisionObject(p.object.get());
    p.inWorld = false;
    if (p.treeRef >= 0) {
        treeRefs[static_cast<std::size_t>(p.treeRef)] = nullptr;
        p.treeRef = -1;
        ++treeChanges;
    }
    p.indexed = false;
    moversDirty = true;
}

// --- bodies --------------------------------------------------------------------------------------

void PhysicsWorld::Impl::addBodyToWorld(BodyProxy& b) {
    // Flags, layer and gravity are taken from the Rigidbody each time, so removing and adding
    // again is how a changed layer or kinematic state takes effect. Pose, shape and mass are not
    // touched here; rebuildBody sets those before it calls this.
    btRigidBody* body = b.body.get();
    const Rigidbody& rb = *b.rb;
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    body->setFlags(rb.useGravity() ? body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.layer = rb.object().layer();
    world.addRigidBody(body, 1, -1);
    moversDirty = true;
    // The flag above keeps world gravity from being applied, but does not clear what the body was
    // given earlier. Setting zero outright does that for a body whose gravity was switched off.
    body->setGravity(rb.useGravity() ? world.getGravity() : btVector3(0, 0, 0));
    // Forced, because Bullet's plain state setter does not leave DISABLE_DEACTIVATION once it is
    // set. A body that was kinematic could otherwise never fall asleep after turning dynamic.
    if (b.kinematic() || b.neverSleeps) body->forceActivationState(DISABLE_DEACTIVATION);
    else {
        body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
    }
    b.inWorld = true;
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyProxy& b) {
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    moversDirty = true;
}

void PhysicsWorld::Impl::applyDamping(BodyProxy& b) {
    b.body->setDamping(bulletDamping(b.rb->drag(), lastDt), bulletDamping(b.rb->angularDrag(), lastDt));
}

// The one place where a body gets its shape, mass, surface and pose from its Rigidbody and parts.
// Code that changes the parts or the settings ends here. The body's velocities are not set, so
// callers that need particular ones set them around the call.
void PhysicsWorld::Impl::rebuildBody(BodyProxy& b) {
    removeBodyFromWorld(b);
    btRigidBody* body = b.body.get();
    const Rigidbody& rb = *b.rb;
    // Ids grow with registration, so the order of the parts, and with it the child index that
    // colliderOf reads, does not depend on the order in which they were attached.
    std::sort(b.parts.begin(), b.parts.end(), [](const ColliderProxy* x, const ColliderProxy* y) { return x->id < y->id; });
    const btTransform frame = bodyFrame(b);
    // The body still points at the old compound, which therefore has to live until the new shape
    // is set below.
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    b.singleShape = false;
    btCollisionShape* shape = b.empty.get();
    // A part's shape can stand in for the body's only where both origins coincide: same object, no
    // centre offset, no shifted centre of mass. A lone box with its centre at (0, 1, 0) therefore
    // still goes into a compound.
    const bool one = b.parts.size() == 1 && &b.parts[0]->collider->object() == &rb.object() &&
                     b.parts[0]->collider->center() == Vec3(0) && rb.centerOfMass() == Vec3(0);
    if (one) {
        b.singleShape = true;
        shape = b.parts[0]->shape.get();
        b.parts[0]->local = btTransform::getIdentity();
    } else if (!b.parts.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
        const btTransform inv = frame.inverse();
        for (ColliderProxy* p : b.parts) {
            // The part's pose as seen from the body's centre of mass. With a body at height 1, a
            // part at height 3 and no rotation, this is (0, 2, 0).
            p->local = inv * colliderFrame(*p);
            b.compound->addChildShape(p->local, p->shape.get());
        }
        shape = b.compound.get();
    }
    body->setCollisionShape(shape);
    old.reset();
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic()) {
        // An empty shape has no size to work an inertia out from, so the body gets 0.4 times its
        // mass about each axis: mass 5 gives 2. Without it, a body with no colliders could not be
        // turned by torque.
        if (shape == b.empty.get()) inertia = btVector3(1, 1, 1) * (0.4f * rb.mass());
        else shape->calculateLocalInertia(rb.mass(), inertia);
    }
    // Mass 0 is Bullet's way of saying that no force moves the body.
    body->setMassProps(b.kinematic() ? 0.f : rb.mass(), inertia);
    body->updateInertiaTensor();
    // Freezing wins over `yawOnly` when both are set.
    body->setAngularFactor(rb.freezeRotation() ? btVector3(0, 0, 0) : b.yawOnly ? btVector3(0, 1, 0) : btVector3(1, 1, 1));
    float friction = 0, bounce = 0;
    // A Bullet body has one friction and one bounce for its whole shape, so the highest value
    // among the parts counts: parts with 0.2 and 0.8 make a body with 0.8.
    for (ColliderProxy* p : b.parts) {
        friction = std::max(friction, p->collider->friction());
        bounce = std::max(bounce, p->collider->bounciness());
    }
    body->setFriction(b.parts.empty() ? 0.6f : friction);
    body->setRestitution(bounce);
    if (rb.continuous() && shape != b.empty.get()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 ext = hi - lo;
        // The thinnest side sets the limits. If it is 0.2, motion of more than 0.1 in a step gets
        // Bullet's swept test, made with a sphere of radius 0.04. The threshold of 0 in the other
        // branch switches that test off.
        const float smallest = std::min({ext.x(), ext.y(), ext.z()});
        body->setCcdMotionThreshold(smallest * 0.5f);
        body->setCcdSweptSphereRadius(smallest * 0.2f);
    } else {
        body->setCcdMotionThreshold(0);
    }
    applyDamping(b);
    if (finite(frame)) {
        body->setWorldTransform(frame);
        body->setInterpolationWorldTransform(frame);
    }
    b.synced = rb.transform().localToWorld();
    for (ColliderProxy* p : b.parts) p->synced = p->collider->transform().localToWorld();
    // Comes last, because Bullet takes the body's box and first pairs from the shape, pose and
    // flags it has when added.
    addBodyToWorld(b);
}

// Like detachPart, changes the bookkeeping and leaves the body's compound alone. The caller must
// run rebuildBody afterwards, which lets it move several parts for one rebuild.
void PhysicsWorld::Impl::attachPart(BodyProxy& b, ColliderProxy& p) {
    removeOwnObject(p);
    p.kind = ProxyKind::BodyPart;
    p.body = &b;
    b.parts.push_back(&p);
}

// Leaves the collider without a body and outside the world. Whoever calls this goes on to attach
// it elsewhere, place its own object, or drop it.
void PhysicsWorld::Impl::detachPart(ColliderProxy& p) {
    if (p.body) std::erase(p.body->parts, &p);
    p.body = nullptr;
    p.kind = ProxyKind::Static;
}

// --- registration ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::addCollider(Collider& c) {
    // Checks the collider, gives it a proxy and then picks its role. A trigger keeps its own
    // object even under a body, and a character is never part of one. A mesh under a dynamic body
    // stays static. Other colliders join the nearest body, or stand alone if there is none.
    if (c.proxy_) return;
    std::string bad = c.checkShape();
    const Vec3 scale = absScale(c.transform());
    // The negated comparisons catch NaN as well as zero, and finite() catches infinity.
    if (bad.empty() && (!(scale.x > 0) || !(scale.y > 0) || !(scale.z > 0) || !finite(scale)))
        bad = fmt::format("its object's scale ({}, {}, {}) has a zero or invalid axis", scale.x, scale.y, scale.z);
    if (bad.empty() && !finite(c.center())) bad = "center is not a finite point";
    // Parked when the shape itself is fine and the trouble lies in the scale or the centre:
    // syncAll tries these again. A bad shape is not retried there but waits for rebuildCollider,
    // which comes back here when there is no proxy.
    if (!bad.empty() && c.checkShape().empty()) {
        if (std::find(parked.begin(), parked.end(), Handle<Collider>(&c)) == parked.end()) parked.emplace_back(&c);
    }
    if (!bad.empty()) {
        // A parked collider fails again at every sync until it is usable, so the message is held
        // back after the first time. Success clears the mark, and a later failure is reported
        // anew.
        if (!c.reportedBad_) log::error("{}: {} {}; it takes no part in the physics", c.object().path(), c.className(), bad);
        c.reportedBad_ = true;
        return;
    }
    c.reportedBad_ = false;
    auto owned = std::make_unique<ColliderProxy>();
    ColliderProxy& p = *owned;
    p.collider = &c;
    p.handle = &c;
    // Not reused: a collider that leaves and comes back gets a new id, and that is how deliver
    // tells a stale event from a live one. Bodies draw from the same counter.
    p.id = nextId++;
    p.scale = scale;
    p.layer = c.object().layer();
    p.slot = colliders.size();
    makeShape(p);
    c.proxy_ = &p;
    colliders.push_back(std::move(owned));
    owner = &c.world();
    owner->watchTransform(c.transform());
    onTransform[&c.transform()].push_back(&c);

    const bool character = c.shape() == Collider::Shape::Character;
    BodyProxy* host = character ? nullptr : hostOf(c);
    if (c.isTrigger() && !character) {
        p.kind = ProxyKind::Trigger;
        p.body = host;
        if (host) host->riders.push_back(&p);
        placeOwnObject(p);
    } else if (character) {
        p.kind = ProxyKind::Character;
        placeOwnObject(p);
        // Covers a controller that arrives after its Rigidbody; addBody covers the other order.
        // The mark makes kinematic() true, so the body has to be rebuilt with mass 0 and the
        // kinematic flag.
        if (auto rb = c.object().getComponent<Rigidbody>(); rb && rb->proxy_ && !rb->proxy_->besideCharacter) {
            rb->proxy_->besideCharacter = true;
            rebuildBody(*rb->proxy_);
        }
    } else if (host && c.shape() == Collider::Shape::Mesh && !host->kinematic()) {
        log::error("{}: a MeshCollider cannot be part of the dynamic body of {}; it stays static geometry", c.object().path(),
                   host->rb->object().path());
        p.kind = ProxyKind::Static;
        placeOwnObject(p);
    } else if (host) {
        attachPart(*host, p);
        rebuildBody(*host);
    } else {
        p.kind = ProxyKind::Static;
        placeOwnObject(p);
    }
}

// Undoes what addCollider did. The shape dies with the proxy at the pop_back below, so by then the
// body or the world must have let go of it: a part's body is rebuilt without it, any other object
// is taken out. Nothing may use the proxy after this call.
void PhysicsWorld::Impl::removeCollider(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    // Its contacts end here, silently (see collider.hpp).
    for (auto it = pairs.begin(); it != pairs.end();)
        if (it->first.a == p->id || it->first.b == p->id) it = pairs.erase(it);
        else ++it;
    if (p->kind == ProxyKind::BodyPart) {
        BodyProxy* b = p->body;
        detachPart(*p);
        if (b) rebuildBody(*b);
    } else {
        removeOwnObject(*p);
        if (p->kind == ProxyKind::Trigger && p->body) std::erase(p->body->riders, p);
    }
    c.proxy_ = nullptr;
    c.world().unwatchTransform(c.transform());
    if (auto it = onTransform.find(&c.transform()); it != onTransform.end()) {
        std::erase(it->second, &c);
        if (it->second.empty()) onTransform.erase(it);
    }
    const std::size_t slot = p->slot;
    // Fills the gap with the last proxy instead of shifting the rest. Removing slot 1 of 5 moves
    // slot 4 into slot 1 and corrects its `slot`. A loop over `colliders` that can end up here
    // must allow for that, as syncAll does.
    if (slot != colliders.size() - 1) {
        std::swap(colliders[slot], colliders.back());
        colliders[slot]->slot = slot;
    }
    colliders.pop_back();
}

// Keeps the proxy and its id when the new shape is usable, so touching pairs live on and no second
// enter is reported. With a bad shape or scale the collider is removed instead, and its pairs and
// id go with it.
void PhysicsWorld::Impl::rebuildCollider(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) {
        addCollider(c);
        return;
    }
    const std::string bad = c.checkShape();
    if (!bad.empty()) {
        removeCollider(c);
        if (!c.reportedBad_) log::error("{}: {} {}; it takes no part in the physics", c.object().path(), c.className(), bad);
        c.reportedBad_ = true;
        return;
    }
    p->scale = absScale(c.transform());
    if (!(p->scale.x > 0) || !(p->scale.y > 0) || !(p->scale.z > 0) || !finite(p->scale)) {
        removeCollider(c);
        // Waits for a usable scale; syncAll hands it to addCollider, which registers it under a
        // new id.
        parked.emplace_back(&c);
        if (!c.reportedBad_)
            log::error("{}: {} has an object scale with a zero or invalid axis; it takes no part in the physics", c.object().path(),
                       c.className());
        c.reportedBad_ = true;
        return;
    }
    if (p->kind == ProxyKind::BodyPart) {
        BodyProxy* b = p->body;
        // makeShape frees the old shape, so the body is taken out first, given its empty shape and
        // relieved of the compound that points at the old one.
        removeBodyFromWorld(*b);
        b->body->setCollisionShape(b->empty.get());
        b->compound.reset();
        makeShape(*p);
        rebuildBody(*b);
    } else {
        removeOwnObject(*p);
        makeShape(*p);
        placeOwnObject(*p);
    }
}

// Starts the body with an empty shape, lets it take over the colliders below it, and then builds
// it once from what it gathered.
void PhysicsWorld::Impl::addBody(Rigidbody& rb) {
    if (rb.proxy_) return;
    auto owned = std::make_unique<BodyProxy>();
    BodyProxy& b = *owned;
    b.rb = &rb;
    b.handle = &rb;
    b.id = nextId++;
    b.slot = bodies.size();
    b.empty = std::make_unique<btEmptyShape>();
    // A character controller is its object's body: a Rigidbody beside it only follows along.
    for (Collider* c : rb.object().getComponents<Collider>())
        if (c->shape() == Collider::Shape::Character) b.besideCharacter = true;
    // No motion state is given: poses travel through syncAll and writeBack instead.
    btRigidBody::btRigidBodyConstructionInfo info(b.kinematic() ? 0.f : rb.mass(), nullptr, b.empty.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kOwnerBody);
    // Must come before the adoption, since hostOf sees a Rigidbody through its `proxy_`.
    rb.proxy_ = &b;
    bodies.push_back(std::move(owned));

    // Colliders already in the physics below this body now belong to it.
    std::vector<BodyProxy*> others;
    // Walks the object and its children. Asking hostOf leaves out colliders that have a nearer
    // body of their own. Parts of a body further up change over, and that body is remembered,
    // because its compound still names their shapes until it is rebuilt.
    auto adopt = [&](auto&& self, Object& o) -> void {
        for (auto& comp : o.components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || !c->proxy_ || c->shape() == Collider::Shape::Character || hostOf(*c) != &b) continue;
            ColliderProxy& p = *c->proxy_;
            if (p.kind == ProxyKind::Trigger) {
                if (p.body) std::erase(p.body->riders, &p);
                p.body = &b;
                b.riders.push_back(&p);
                // Placed again because its object changes from static to kinematic now that it has
                // a body to follow.
                placeOwnObject(p);
            } else if (c->shape() == Collider::Shape::Mesh && !b.kinematic()) {
                continue;
            } else {
                if (p.kind == ProxyKind::BodyPart) {
                    others.push_back(p.body);
                    detachPart(p);
                }
                attachPart(b, p);
            }
        }
        for (Transform* t : o.transform().children()) self(self, t->object());
    };
    adopt(adopt, rb.object());
    for (BodyProxy* o : others) rebuildBody(*o);
    rebuildBody(b);
    // The component's own fields hold the velocity while no Bullet body exists; removeBody saves
    // it there, so a body switched off and on again goes on as before.
    b.body->setLinearVelocity(toBt(rb.velocity_));
    b.body->setAngularVelocity(toBt(rb.angularVelocity_));
}

void PhysicsWorld::Impl::removeBody(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_;
    if (!b) return;
    rb.velocity_ = fromBt(b->body->getLinearVelocity());
    rb.angularVelocity_ = fromBt(b->body->getAngularVelocity());
    for (auto& a : b->actions) world.removeAction(a.get());
    b->actions.clear();
    removeBodyFromWorld(*b);
    // Cleared before the colliders are handed on, so that hostOf looks past this body to the next
    // one above.
    rb.proxy_ = nullptr;
    std::vector<BodyProxy*> touched;
    // Loops over a copy, since detachPart erases from the list itself.
    for (ColliderProxy* p : std::vector<ColliderProxy*>(b->parts)) {
        detachPart(*p);
        BodyProxy* host = hostOf(*p->collider);
        // A mesh that was part of a kinematic body cannot join a dynamic one. It becomes static
        // geometry instead, as it would in addCollider.
        if (host && !(p->collider->shape() == Collider::Shape::Mesh && !host->kinematic())) {
            attachPart(*host, *p);
            if (std::find(touched.begin(), touched.end(), host) == touched.end()) touched.push_back(host);
        } else {
            placeOwnObject(*p);
        }
    }
    for (ColliderProxy* p : std::vector<ColliderProxy*>(b->riders)) {
        p->body = hostOf(*p->collider);
        if (p->body) p->body->riders.push_back(p);
        placeOwnObject(*p);
    }
    b->body->setCollisionShape(b->empty.get());
    // Done once for each body after the colliders have moved over, however many parts it received.
    for (BodyProxy* h : touched) rebuildBody(*h);
    const std::size_t slot = b->slot;
    if (slot != bodies.size() - 1) {
        std::swap(bodies[slot], bodies.back());
        bodies[slot]->slot = slot;
    }
    bodies.pop_back();
}

// Carries the velocities over the rebuild. With rotation frozen the spin is dropped: the angular
// factor holds back new torque, but a spin the body already has would go on.
void PhysicsWorld::Impl::bodySettingsChanged(Rigidbody& rb) {
    if (BodyProxy* b = rb.proxy_) {
        const btVector3 v = b->body->getLinearVelocity(), w = b->body->getAngularVelocity();
        rebuildBody(*b);
        if (!b->kinematic()) {
            b->body->setLinearVelocity(v);
            b->body->setAngularVelocity(rb.freezeRotation() ? btVector3(0, 0, 0) : w);
        }
    }
}

void PhysicsWorld::Impl::setKinematic(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_;
    if (!b) return;
    // Frozen where it stands: the pose it has now, no velocity either way.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->clearForces();
    // Reads the kinematic state from the Rigidbody, so the component must have changed it before
    // calling.
    rebuildBody(*b);
}

// --- the step --------------------------------------------------------------------------------------

void PhysicsWorld::Impl::syncCollider(ColliderProxy& p, bool forQueries) {
    // Parts have no object of their own in the world; syncAll moves them along with their body.
    if (p.kind == ProxyKind::BodyPart) return;
    const Object& o = p.collider->object();
    if (o.layer() != p.layer) {
        placeOwnObject(p);  // a fresh broadphase entry: its pairs are checked again
        return;
    }
    const Mat4& m = o.transform().localToWorld();
    // An exact comparison. `synced` starts out as NaN, which equals nothing, so a collider that
    // was never placed counts as moved.
    if (m == p.synced) return;
    p.synced = m;
    if (absScale(o.transform()) != p.scale) {
        // May remove the collider and destroy `p`, so nothing may touch it afterwards.
        rebuildCollider(*p.collider);
        return;
    }
    const btTransform t = colliderFrame(p);
    // Bullet keeps the last usable pose.
    if (!finite(t)) return;
    p.object->setWorldTransform(t);
    if (indexable(p)) {
        // Moving geometry leaves the index until it has stood still a while.
        // Its place in the tree goes stale: the tree skips it, it is looked at one by one.
        p.settlesAt = steps + kSettleSteps;
        if (p.indexed) {
            p.indexed = false;
            moversDirty = true;
            ++treeChanges;
            // Holds the earliest of the waiting times, with 0 for none. A collider that moves at
            // step 250 settles at 350; if it moves again at 260, its own `settlesAt` becomes 360.
            if (nextSettle == 0 || p.settlesAt < nextSettle) nextSettle = p.settlesAt;
        }
    }
    // The step renews the boxes of whatever moves on its own; the rest (and queries) need it now.
    if (forQueries || !p.object->isActive()) world.updateSingleAabb(p.object.get());
}

// Brings Bullet up to date with the transforms: first the parked colliders, then objects of their
// own, then the bodies with their parts. `forQueries` means that no step follows, so broadphase
// boxes have to be renewed here and now.
void PhysicsWorld::Impl::syncAll(bool forQueries) {
    if (!parked.empty()) {
        // The list is emptied first because addCollider puts a collider that is still unusable
        // back on it.
        std::vector<Handle<Collider>> waiting = std::move(parked);
        parked.clear();
        for (auto& h : waiting)
            if (Collider* c = h.get(); c && c->wantsPhysics_ && !c->proxy_) addCollider(*c);
    }
    if (owner) owner->takeMovedTransforms(movedScratch);
    if (fullSync) {
        ColliderProxy* current = nullptr;
        // A rebuild may drop a collider (swapping the last one into its slot): step on only when
        // the slot still holds the one just looked at.
        for (std::size_t i = 0; i < colliders.size(); i += (i < colliders.size() && colliders[i].get() == current) ? 1 : 0) {
            current = colliders[i].get();
            syncCollider(*current, forQueries);
        }
    } else {
        for (Transform* t : movedScratch) {
            auto it = onTransform.find(t);
            if (it == onTransform.end()) continue;
            // A rebuild may drop and re-add colliders of this transform: go by handles.
            syncScratch.assign(it->second.begin(), it->second.end());
            for (auto& h : syncScratch)
                if (Collider* c = h.get(); c && c->proxy_) syncCollider(*c->proxy_, forQueries);
        }
    }
    for (auto& owned : bodies) {
        BodyProxy& b = *owned;
        const Rigidbody& rb = *b.rb;
        const Object& o = rb.object();
        if (o.layer() != b.layer && b.inWorld) {
            removeBodyFromWorld(b);
            addBodyToWorld(b);
        }
        const Mat4& m = o.transform().localToWorld();
        // Tells moves made by the game from those made by the physics: writeBack stores the matrix
        // it has written, so a body that merely simulated compares equal here.
        bool moved = m != b.synced;
        bool rescaled = false;
        for (ColliderProxy* p : b.parts)
            if (moved || p->collider->transform().localToWorld() != p->synced)
                if (absScale(p->collider->transform()) != p->scale) rescaled = true;
        if (rescaled) {
            for (ColliderProxy* p : b.parts) p->scale = absScale(p->collider->transform());
            // New shapes replace the old ones below, so the body lets go of them first, as in
            // rebuildCollider. The parts are all made again, even if one alone was rescaled.
            removeBodyFromWorld(b);
            b.body->setCollisionShape(b.empty.get());
            b.compound.reset();
            for (ColliderProxy* p : b.parts) makeShape(*p);
            const btVector3 v = b.body->getLinearVelocity(), w = b.body->getAngularVelocity();
            rebuildBody(b);
            b.body->setLinearVelocity(v);
            b.body->setAngularVelocity(w);
            continue;
        }
        btTransform frame = b.body->getWorldTransform();
        if (moved) {
            b.synced = m;
            frame = bodyFrame(b);
            if (finite(frame)) {
                b.body->setWorldTransform(frame);
                // For a kinematic body the interpolation pose is left behind: from the gap between
                // it and the new pose Bullet works out a velocity, with which the body pushes what
                // it touches.
                if (!b.kinematic()) {
                    // A teleport: the body keeps its velocity.
                    b.body->setInterpolationWorldTransform(frame);
                    b.body->activate(true);
                }
                if (forQueries) world.updateSingleAabb(b.body.get());
            }
        }
        if (b.compound) {
            const btTransform inv = frame.inverse();
            bool changed = false;
            for (std::size_t k = 0; k < b.parts.size(); ++k) {
                ColliderProxy& p = *b.parts[k];
                // A part on the body's own object cannot shift against the body unless that object
                // moved.
                if (&p.collider->object() == &o && !moved) continue;
                const Mat4& pm = p.collider->transform().localToWorld();
                if (!moved && pm == p.synced) continue;
                p.synced = pm;
                const btTransform local = inv * colliderFrame(p);
                // When the whole object moved, its parts come through here too, but their pose
                // within the body is the same as before and the compound is left alone.
                if (!finite(local) || sameTransform(local, p.local)) continue;
                p.local = local;
                // The false puts off the compound's own bounds, which are worked out once after
                // the loop. Mass and inertia stay as the last rebuildBody set them.
                b.compound->updateChildTransform(static_cast<int>(k), local, false);
                changed = true;
            }
            if (changed) {
                b.compound->recalculateLocalAabb();
                world.updateSingleAabb(b.body.get());
            }
        }
        // Taken just before the step: sweepContinuous starts its sweep from this pose, and deliver
        // reports impact speeds from these velocities.
        b.previous = b.body->getWorldTransform();
        b.linearBefore = b.body->getLinearVelocity();
        b.angularBefore = b.body->getAngularVelocity();
    }
}

void PhysicsWorld::Impl::writeBack() {
    for (auto& owned : bodies) {
        BodyProxy& b = *owned;
        // Sleeping bodies have not moved, and kinematic ones follow their transform rather than
        // lead it.
        if (!b.inWorld || b.kinematic() || !b.body->isActive()) continue;
        const btTransform& t = b.body->getWorldTransform();
        if (!finite(t)) {
            // Never hand a broken pose to the game: back to the last good one, at rest.
            log::error("{}: Rigidbody got an invalid pose from the physics; it is put back at rest", b.rb->object().path());
            // The transform still holds the last pose written to it, so it serves as the way back.
            const btTransform frame = bodyFrame(b);
            b.body->setWorldTransform(frame);
            b.body->setInterpolationWorldTransform(frame);
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        const Quat rot = fromBt(t.getRotation());
        Vec3 pos = fromBt(t.getOrigin());
        // Goes from the centre of mass back to the object's origin. With a centre of mass of (0,
        // 1, 0), a scale of 2 and no rotation, a body at height 5 puts the object at height 3.
        if (b.rb->centerOfMass() != Vec3(0)) pos -= rot * (b.rb->centerOfMass() * b.rb->transform().lossyScale());
        Transform& tr = b.rb->transform();
        tr.setPositionAndRotation(pos, rot);
        // Without this the next syncAll would take the pose written here for a teleport by the
        // game.
        b.synced = tr.localToWorld();
        for (ColliderProxy* p : b.parts) p->synced = p->collider->transform().localToWorld();
        // Bullet renews the boxes before it moves the bodies within a step. Handlers and queries
        // that run after it need them at the final pose.
        world.updateSingleAabb(b.body.get());
    }
}

namespace {
constexpr float kTouchDistance = 0.005f;
bool isDynamicObject(const btCollisionObject* o) {
    return o->getUserIndex() == kOwnerBody && !static_cast<const BodyProxy*>(o->getUserPointer())->kinematic();
}
}  // namespace

// Turns Bullet's contact points into changes since the last step. Pairs found now are stamped with
// `steps`, new ones give an event, and those without the current stamp have ended. The counter
// must therefore go up before this is called.
void PhysicsWorld::Impl::collectPairs() {
    events.clear();
    crossings.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int nc = m->getNumContacts();
        if (nc == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool trigger = isTriggerObject(o0) || isTriggerObject(o1);
        if (!trigger && !isDynamicObject(o0) && !isDynamicObject(o1)) continue;
        for (int j = 0; j < nc; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // A trigger needs real overlap (touching is not inside). Solids start touching a hair
            // before they meet and stay in touch while the manifold keeps a point, so a body resting
            // on the ground does not flicker in and out of contact.
            if (trigger && pt.getDistance() >= 0) continue;
            ColliderProxy* c0 = colliderOf(o0, pt.m_index0);
            ColliderProxy* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // One pair has one key whichever way round Bullet lists it: ids 7 and 3 give {3, 7},
            // and `a` is the collider with id 3.
            const bool swap = c1->id < c0->id;
            const PairKey key{swap ? c1->id : c0->id, swap ? c0->id : c1->id};
            // A gap of 0.012, for example, keeps a known contact alive but does not start one.
            if (!trigger && pt.getDistance() >= kTouchDistance && !pairs.count(key)) continue;
            // A pair may show up with several contact points. The first makes the entry and the
            // event; the others just renew the stamp.
            auto [it, inserted] = pairs.try_emplace(key);
            Pair& pr = it->second;
            if (inserted) {
                pr.a = swap ? c1->handle : c0->handle;
                pr.b = swap ? c0->handle : c1->handle;
                pr.trigger = trigger;
                Event e;
                e.kind = trigger ? Event::Enter : Event::Collide;
                e.key = key;
                e.a = pr.a;
                e.b = pr.b;
                // The manifold's normal points from body 1 towards body 0.
                e.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                // The event's normal must point from b towards a, so it is turned round when the
                // lower id was on Bullet's second body.
                e.normalOnB = fromBt(swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
                events.push_back(e);
            }
            pr.seen = steps;
        }
    }
    // Leaves go first, in a fixed order: a body that leaves A and enters B in one step ends in B.
    std::vector<Event> exits;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.seen == steps) {
            ++it;
            continue;
        }
        // Solid contacts end without an event, and so does a trigger pair whose enter was not
        // delivered, so a handler does not hear of leaving something it never entered.
        if (it->second.trigger && it->second.enterDelivered) {
            Event e;
            e.kind = Event::Exit;
            e.key = it->first;
            e.a = it->second.a;
            e.b = it->second.b;
            exits.push_back(e);
        }
        it = pairs.erase(it);
    }
    if (!exits.empty()) events.insert(events.begin(), exits.begin(), exits.end());
}

// Finds triggers that a continuous body flew through between two steps, where no contact was left
// at the end. Each gives an enter and an exit at once. It needs the finished pair table and exit
// list, so it runs after collectPairs.
void PhysicsWorld::Impl::sweepContinuous() {
    struct AllTriggers : btCollisionWorld::ConvexResultCallback {
        const Impl* impl = nullptr;
        const btCollisionObject* self = nullptr;
        std::vector<const btCollisionObject*> hits;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != self && isTriggerObject(o) && impl->pairAllowed(o, self);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            if (std::find(hits.begin(), hits.end(), r.m_hitCollisionObject) == hits.end()) hits.push_back(r.m_hitCollisionObject);
            // Returning the fraction unchanged keeps the sweep at full length, so that it gathers
            // the triggers along the way instead of stopping at the nearest.
            return m_closestHitFraction;
        }
    };
    for (auto& owned : bodies) {
        BodyProxy& b = *owned;
        if (!b.rb->continuous() || b.kinematic() || !b.inWorld) continue;
        const btTransform now = b.body->getWorldTransform();
        // Skips bodies that moved less than 1e-4 in this step.
        if ((now.getOrigin() - b.previous.getOrigin()).length2() < 1e-8f) continue;
        for (ColliderProxy* p : b.parts) {
            // Bullet sweeps convex shapes only, so a mesh part is passed over.
            auto* convex = dynamic_cast<btConvexShape*>(p->shape.get());
            if (!convex) continue;
            AllTriggers cb;
            cb.impl = this;
            cb.self = b.body.get();
            world.convexSweepTest(convex, b.previous * p->local, now * p->local, cb, 0);
            for (const btCollisionObject* o : cb.hits) {
                auto* t = static_cast<ColliderProxy*>(o->getUserPointer());
                const bool partFirst = p->id < t->id;
                const PairKey key{partFirst ? p->id : t->id, partFirst ? t->id : p->id};
                if (pairs.count(key)) continue;  // inside at the end: a plain enter already
                bool leftThisStep = false;
                for (const Event& e : events)
                    if (e.kind == Event::Exit && e.key == key) leftThisStep = true;
                // An exit in this step means that the body was inside before it: the ordinary
                // report covers that, and an enter here would be false.
                if (leftThisStep) continue;
                Event e;
                e.key = key;
                e.a = partFirst ? p->handle : t->handle;
                e.b = partFirst ? t->handle : p->handle;
                e.kind = Event::Enter;
                crossings.push_back(e);
                e.kind = Event::Exit;
                crossings.push_back(e);
            }
        }
    }
}

namespace {
// The colliders' own objects, and the body's object when the collider sits below it.
void reportTargets(const ColliderProxy& p, Object* out[2]) {
    // The second place stays null when the collider sits on the body's own object, so its
    // behaviours are not told twice.
    out[0] = &p.collider->object();
    out[1] = nullptr;
    if (p.body && &p.body->rb->object() != out[0]) out[1] = &p.body->rb->object();
}
}  // namespace

// Runs game code, which may switch off, destroy or add colliders at any point. The events are
// therefore moved out of the members first, and colliders are looked up again through handles
// before they are used.
void PhysicsWorld::Impl::deliver(World& w) {
    if (events.empty() && crossings.empty()) return;
    std::vector<Event> list = std::move(events);
    events.clear();
    list.insert(list.end(), crossings.begin(), crossings.end());
    crossings.clear();
    auto live = [](const Handle<Collider>& h, std::uint64_t id) -> ColliderProxy* {
        Collider* c = h.get();
        // The id guards against a collider that was switched off and on again: the handle still
        // works, but the proxy is a new one, and the event belonged to the old.
        return c && c->proxy_ && c->proxy_->id == id ? c->proxy_ : nullptr;
    };
    std::vector<Handle<Behaviour>> targets;
    for (const Event& e : list) {
        ColliderProxy* pa = live(e.a, e.key.a);
        ColliderProxy* pb = live(e.b, e.key.b);
        if (!pa || !pb) continue;
        if (e.kind != Event::Exit) {
            // No entry in the table: a crossing of a swept test (enter and leave in one step).
            auto it = pairs.find(e.key);
            // Allows collectPairs to report the exit later on.
            if (it != pairs.end()) it->second.enterDelivered = true;
            else if (e.kind == Event::Collide) continue;
        }
        // The trigger's side hears first, then the other; solids in pair order.
        // Each side is looked up again from the event's own handles: a handler of the first side
        // may switch off either collider, and its proxy is then gone.
        bool firstIsA = true;
        // When b alone is a trigger, b is told first. With two triggers, or none, the lower id
        // goes first.
        if (e.kind != Event::Collide && pb->kind == ProxyKind::Trigger && pa->kind != ProxyKind::Trigger) firstIsA = false;
        for (int side = 0; side < 2; ++side) {
            const bool selfIsA = (side == 0) == firstIsA;
            ColliderProxy* self = selfIsA ? live(e.a, e.key.a) : live(e.b, e.key.b);
            ColliderProxy* other = selfIsA ? live(e.b, e.key.b) : live(e.a, e.key.a);
            if (!self || !other) break;
            Collision col;
            if (e.kind == Event::Collide) {
                col.collider = other->collider;
                col.object = &other->collider->object();
                col.rigidbody = other->body ? other->body->rb : nullptr;
                col.point = e.point;
                col.normal = selfIsA ? e.normalOnB : -e.normalOnB;
                // Velocities from before the step: the solver has already stopped the bodies by now.
                auto velAt = [&](const ColliderProxy* c) {
                    // Colliders without a body count as standing still, characters among them.
                    if (!c->body) return Vec3(0);
                    const BodyProxy& b = *c->body;
                    const btVector3 r = toBt(e.point) - b.body->getCenterOfMassPosition();
                    // Velocity of the contact point: a spin of (0, 0, 2) with the point at (1, 0,
                    // 0) from the centre adds (0, 2, 0).
                    return fromBt(b.linearBefore + b.angularBefore.cross(r));
                };
                // As seen by the receiver: when a body falls at 5 onto the floor, the floor is
                // told (0, -5, 0) and the body (0, 5, 0).
                col.relativeVelocity = velAt(other) - velAt(self);
            }
            Object* objs[2];
            reportTargets(*self, objs);
            const Handle<Collider> otherHandle = other->handle;
            for (Object* o : objs) {
                if (!o || o->destroying()) continue;
                // The behaviours are noted as handles before the first call, because a handler may
                // add or remove components and so disturb the list being walked. Each one is
                // checked again right before its turn.
                targets.clear();
                for (auto& comp : o->components())
                    if (auto b = dynamic_cast<Behaviour*>(comp.get())) targets.emplace_back(b);
                for (auto& h : targets) {
                    Behaviour* b = h.get();
                    Collider* oc = otherHandle.get();
                    if (!b || !oc || !b->isActiveAndEnabled() || b->object().destroying()) continue;
                    switch (e.kind) {
                        case Event::Enter: w.guarded(*b, "onTriggerEnter", [&] { b->onTriggerEnter(*oc); }); break;
                        case Event::Exit: w.guarded(*b, "onTriggerExit", [&] { b->onTriggerExit(*oc); }); break;
                        case Event::Collide: w.guarded(*b, "onCollisionEnter", [&] { b->onCollisionEnter(col); }); break;
                    }
                }
            }
        }
    }
}

// --- PhysicsWorld --------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs for deleting it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::current() {
    World* w = World::current();
    return w ? w->system<PhysicsWorld>() : nullptr;
}

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->world.getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
    if (!finite(g)) {
        log::error("physics: gravity ({}, {}, {}) refused: it must be finite", g.x, g.y, g.z);
        return;
    }
    impl_->world.setGravity(toBt(g));
    // Bullet's own setGravity passes the value on to active bodies; this loop reaches the sleeping
    // ones as well, without waking them.
    for (auto& b : impl_->bodies)
        if (b->rb->useGravity()) b->body->setGravity(toBt(g));
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        log::error("physics: layer collision {} / {} refused: layers are 0..31", a, b);
        return;
    }
    // Writes one direction and is called for both. Switching off 3 against 8 clears bit 8 in row 3
    // and bit 3 in row 8.
    auto set = [&](int x, int y) {
        if (collide) impl_->layerMatrix[x] |= 1u << y;
        else impl_->layerMatrix[x] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    impl_->refilterAll();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (impl_->layerMatrix[a] >> b) & 1u;
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
std::uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }
std::size_t PhysicsWorld::contactPairCount() const { return impl_->pairs.size(); }

void PhysicsWorld::syncTransforms() { impl_->syncAll(true); }

void PhysicsWorld::fixedStep(World& w, float dt) {
    Impl& im = *impl_;
    // The damping values hold for one step length, so they are worked out again when it changes.
    if (dt != im.lastDt && dt > 0) {
        im.lastDt = dt;
        for (auto& b : im.bodies) im.applyDamping(*b);
    }
    im.syncAll(false);
    // With 0 substeps Bullet advances once by exactly `dt` and keeps no leftover time, so the
    // caller alone decides on the rhythm.
    im.world.stepSimulation(dt, 0);
    ++im.steps;
    im.writeBack();
    im.collectPairs();
    im.sweepContinuous();
    // Handlers come last: the poses are written and the pair table is finished, so they may change
    // the physics freely without disturbing this step.
    im.deliver(w);
}

// Gathers everything first and adds bodies before colliders, so that each collider finds its body
// at once instead of being placed alone and adopted later. Inactive objects are skipped together
// with what lies below them.
void PhysicsWorld::sceneStarted(World& w, Scene&) {
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    auto walk = [&](auto&& self, Object& o) -> void {
        if (!o.activeInScene()) return;
        for (auto& c : o.components()) {
            if (auto rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->enabled() && !rb->proxy_) bodies.push_back(rb);
            if (auto col = dynamic_cast<Collider*>(c.get()); col && col->wantsPhysics_ && !col->proxy_) colliders.push_back(col);
        }
        for (Transform* t : o.transform().children()) self(self, t->object());
    };
    for (Object* r : w.roots()) walk(walk, *r);
    for (Rigidbody* rb : bodies) impl_->addBody(*rb);
    for (Collider* c : colliders) impl_->addCollider(*c);
}

// --- queries -------------------------------------------------------------------------------------

namespace {

bool checkRay(const char* what, Vec3 origin, Vec3 direction) {
    // A direction shorter than 1e-10 (1e-20 squared) cannot be normalized reliably. The distance
    // is not looked at here: the callers answer a zero, negative or NaN one with no hit and no
    // message.
    if (!finite(origin) || !finite(direction) || glm::dot(direction, direction) < 1e-20f) {
        log::error("physics: {} from ({}, {}, {}) along ({}, {}, {}) refused: it needs a finite origin and a non-zero direction", what,
                   origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
        return false;
    }
    return true;
}

// Rays and sweeps reach at most this far; a float cannot place a hit much beyond it.
constexpr float kMaxQueryDistance = 1e5f;

// Which broadphase entries a query may look at; the exact collider is checked per hit.
bool mayPass(const PhysicsWorld::Impl& im, const btCollisionObject* o, LayerMask mask, bool hitTriggers) {
    if (o->getUserIndex() == kOwnerCollider) return im.colliderPasses(*static_cast<const ColliderProxy*>(o->getUserPointer()), mask, hitTriggers);
    if (o->getUserIndex() != kOwnerBody) return false;
    auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    // One part on a wanted layer is enough to let the body through. The parts may lie on different
    // layers, so the hit itself is tested again for the collider that was struck.
    for (const ColliderProxy* p : b->parts)
        if (mask.has(p->collider->object().layer())) return true;
    return false;
}

// Collects hits in one of two ways. With `all` set, `closest` stays at 1 and the hits pile up.
// Otherwise each accepted hit replaces the one before and lowers `closest`; since castRay reports
// nothing beyond that, the last one kept is the nearest.
struct RayHits : PhysicsWorld::Impl::RayVisit {
    const PhysicsWorld::Impl* im = nullptr;
    LayerMask mask;
    bool triggers = false;
    bool all = false;
    struct Hit {
        ColliderProxy* c;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    bool wants(const btCollisionObject* o) const override { return mayPass(*im, o, mask, triggers); }
    void hit(const btCollisionObject* o, int childIndex, btScalar fraction, const btVector3& normal) override {
        ColliderProxy* c = im->colliderOf(o, childIndex);
        if (!c || !im->colliderPasses(*c, mask, triggers)) return;
        if (all) {
            hits.push_back({c, fraction, normal});
            return;
        }
        hits.assign(1, {c, fraction, normal});
        closest = fraction;
    }
};

RaycastHit toHit(const RayHits::Hit& h, Vec3 origin, Vec3 dir, float len) {
    RaycastHit out;
    out.collider = h.c->collider;
    out.distance = h.fraction * len;
    out.point = origin + dir * out.distance;
    out.normal = glm::normalize(fromBt(h.normal));
    return out;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers) const {
    if (!checkRay("raycast", origin, direction) || !(maxDistance > 0)) return std::nullopt;
    const Vec3 dir = glm::normalize(direction);
    // Also makes an infinite distance usable, since the end point has to be finite.
    const float len = std::min(maxDistance, kMaxQueryDistance);
    RayHits cb;
    cb.im = impl_.get();
    cb.mask = mask;
    cb.triggers = hitTriggers;
    impl_->castRay(toBt(origin), toBt(origin + dir * len), cb);
    if (cb.hits.empty()) return std::nullopt;
    return toHit(cb.hits[0], origin, dir, len);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers) const {
    std::vector<RaycastHit> out;
    if (!checkRay("raycastAll", origin, direction) || !(maxDistance > 0)) return out;
    const Vec3 dir = glm::normalize(direction);
    const float len = std::min(maxDistance, kMaxQueryDistance);
    RayHits cb;
    cb.im = impl_.get();
    cb.mask = mask;
    cb.triggers = hitTriggers;
    cb.all = true;
    impl_->castRay(toBt(origin), toBt(origin + dir * len), cb);
    // castRay gives no order, so the hits are sorted by distance; equal ones go by id, which makes
    // the result repeatable.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const RayHits::Hit& a, const RayHits::Hit& b) { return a.fraction != b.fraction ? a.fraction < b.fraction : a.c->id < b.c->id; });
    for (const auto& h : cb.hits) {
        bool seen = false;
        // A collider can be struck more than once, a mesh for instance on several triangles. After
        // sorting, the first hit met is the nearest, and that one is kept.
        for (const auto& o : out) seen = seen || o.collider == h.c->collider;
        if (!seen) out.push_back(toHit(h, origin, dir, len));
    }
    return out;
}

// Tests a temporary sphere object, which is not added to the world, against what is there, and
// returns the colliders nearest first. Does not sync, so transforms changed since the last sync
// are not seen yet.
std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers) const {
    std::vector<Collider*> out;
    if (!finite(center) || !(radius >= 0) || !std::isfinite(radius)) {
        log::error("physics: overlapSphere at ({}, {}, {}) with radius {} refused: it needs a finite centre and a radius of 0 or more",
                   center.x, center.y, center.z, radius);
        return out;
    }
    // A radius of 0 is allowed and means a point; Bullet gets a tiny sphere in its place.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    struct Contacts : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld::Impl* im = nullptr;
        const btCollisionObject* self = nullptr;
        LayerMask mask;
        bool triggers = false;
        float radius = 0;
        std::vector<std::pair<ColliderProxy*, float>> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != self && mayPass(*im, o, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1, int,
                                 int index1) override {
            // A negative distance is real overlap; merely touching does not count.
            if (!(cp.getDistance() < 0)) return 0;
            // Bullet may hand over the two objects in either order, so the query's side has to be
            // found before the other one is read.
            const bool selfIs0 = w0->getCollisionObject() == self;
            ColliderProxy* c = im->colliderOf(selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject(), selfIs0 ? index1 : index0);
            if (!c || !im->colliderPasses(*c, mask, triggers)) return 0;
            // Distance from the centre to the collider's surface: radius 2 with an overlap of 0.5
            // gives 1.5. It is cut off at 0 when the overlap is deeper than the radius, and the
            // smallest value over the contact points is kept for sorting.
            const float d = std::max(0.f, radius + cp.getDistance());
            for (auto& f : found)
                if (f.first == c) {
                    f.second = std::min(f.second, d);
                    return 0;
                }
            found.emplace_back(c, d);
            return 0;
        }
    } cb;
    cb.im = impl_.get();
    cb.self = &query;
    cb.mask = mask;
    cb.triggers = hitTriggers;
    cb.radius = radius;
    impl_->world.contactTest(&query, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first->id < b.first->id; });
    out.reserve(cb.found.size());
    for (auto& f : cb.found) out.push_back(f.first->collider);
    return out;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, LayerMask mask,
                                                   bool hitTriggers) const {
    if (!checkRay("sphereCast", origin, direction) || !(maxDistance > 0)) return std::nullopt;
    if (!(radius > 0) || !std::isfinite(radius)) {
        log::error("physics: sphereCast with radius {} refused: the radius must be above 0", radius);
        return std::nullopt;
    }
    const Vec3 dir = glm::normalize(direction);
    const float len = std::min(maxDistance, kMaxQueryDistance);
    struct Closest : btCollisionWorld::ConvexResultCallback {
        const PhysicsWorld::Impl* im = nullptr;
        LayerMask mask;
        bool triggers = false;
        btVector3 dir;
        ColliderProxy* hit = nullptr;
        btVector3 point, normal;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return mayPass(*im, static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            // For a compound Bullet passes the child's index in m_triangleIndex, which is what
            // colliderOf expects.
            ColliderProxy* c = im->colliderOf(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
            // Handing back the old fraction rejects the hit and lets the sweep go on behind it.
            if (!c || !im->colliderPasses(*c, mask, triggers)) return m_closestHitFraction;
            const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.dot(dir) > 0) return m_closestHitFraction;  // moving away from it
            hit = c;
            // Despite the name, Bullet gives this point in world space.
            point = r.m_hitPointLocal;
            normal = n;
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
    } cb;
    cb.im = impl_.get();
    cb.mask = mask;
    cb.triggers = hitTriggers;
    cb.dir = toBt(dir);
    btSphereShape sphere(radius);
    impl_->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), toBt(origin)),
                                 btTransform(btQuaternion::getIdentity(), toBt(origin + dir * len)), cb, 0);
    if (!cb.hit) return std::nullopt;
    RaycastHit out;
    out.collider = cb.hit->collider;
    // How far the sphere's centre travels, not the distance to the contact point: a sphere of
    // radius 0.5 sent straight at a wall 10 away reports 9.5.
    out.distance = cb.m_closestHitFraction * len;
    out.point = fromBt(cb.point);
    out.normal = glm::normalize(fromBt(cb.normal));
    return out;
}

namespace Physics {
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers) {
    PhysicsWorld* p = PhysicsWorld::current();
    // With no current world, or one without physics, the free functions answer as an empty world
    // would.
    return p ? p->raycast(origin, direction, maxDistance, mask, hitTriggers) : std::nullopt;
}
std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers) {
    PhysicsWorld* p = PhysicsWorld::current();
    return p ? p->overlapSphere(center, radius, mask, hitTriggers) : std::vector<Collider*>{};
}
Vec3 gravity() {
    PhysicsWorld* p = PhysicsWorld::current();
    return p ? p->gravity() : Vec3(0, -9.81f, 0);
}
}  // namespace Physics

void detail::setFullTransformSync(PhysicsWorld& physics, bool on) { physics.impl().fullSync = on; }
int detail::layerInPhysics(const Collider& c) {
    const ColliderProxy* p = c.proxy_;
    if (!p) return -1;
    // A part collides under its body's layer, as sideOf shows. A child on layer 8 under a body on
    // layer 0 makes contact as layer 0, while queries still find it by its own 8.
    return p->kind == ProxyKind::BodyPart ? p->body->layer : p->layer;
}

}  // namespace ds
