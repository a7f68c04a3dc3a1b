#pragma once
// Engine-internal: the Bullet side of PhysicsWorld, shared by the .cpp files of physics/,
// vehicle/ and character/. Game code never includes this (it names Bullet types).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/physics/physics_world.hpp"

namespace ds {

inline btVector3 toBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

struct BodyProxy;

enum class ProxyKind : std::uint8_t {
    Static,     // solid level geometry with its own collision object
    Trigger,    // its own collision object; rides on `body` when there is one
    Character,  // a kinematic capsule moved by its controller
    BodyPart,   // a child shape of `body`'s compound
};

// Marks in btCollisionObject::getUserIndex() for what its user pointer is.
inline constexpr int kOwnerCollider = 1;
inline constexpr int kOwnerBody = 2;

struct ColliderProxy {
    Collider* collider = nullptr;
    Handle<Collider> handle;
    std::uint64_t id = 0;  // registration order: stable pair keys and orderings
    ProxyKind kind = ProxyKind::Static;
    BodyProxy* body = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<float> meshVertices;  // scaled, owned for meshArray
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // every kind but BodyPart
    btTransform local = btTransform::getIdentity();  // BodyPart: pose in the body's frame
    Mat4 synced{std::numeric_limits<float>::quiet_NaN()};
    Vec3 scale{1};
    int layer = 0;
    std::size_t slot = 0;
    bool inWorld = false;
    bool indexed = false;          // found through the static index (queries skip it in the broadphase)
    std::int32_t treeRef = -1;     // its entry in PhysicsWorld::Impl::treeRefs, while the tree holds it
    std::uint64_t settlesAt = 0;   // static geometry that moved joins the index at this step
};

// Still level geometry, for the queries: a bounding volume tree over the broadphase boxes of
// static colliders, built once they stand still. Bullet's own tree grows by insertion and
// keeps every box, large or small, at whatever depth it landed; a ray crossing a big level
// walks most of it. This one is built top-down by surface area, so a ray visits what it crosses.
struct StaticIndex {
    struct Node {
        btVector3 lo, hi;
        int first = 0, count = 0;  // a leaf: items [first, first + count)
        int right = 0;             // an inner node: children at this + 1 and `right`
    };
    std::vector<Node> nodes;
    std::vector<std::uint32_t> items;  // what the owner gave for each object
    void build(const std::vector<std::pair<const btCollisionObject*, std::uint32_t>>& objects);
    // Every item whose box the segment from..to meets before `reach()` of its length (a
    // closest-hit query shortens it as it goes); `grow` widens every box (a swept shape).
    template <class F, class R>
    void segment(const btVector3& from, const btVector3& to, const btVector3& grow, R&& reach, F&& visit) const;
};

// Whether the segment from + t d, t in [0, tMax], meets the box lo..hi.
inline bool segmentMeetsBox(const btVector3& from, const btVector3& d, const btVector3& lo, const btVector3& hi, btScalar tMax) {
    btScalar t0 = 0, t1 = tMax;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar a = (lo[i] - from[i]) * inv, b = (hi[i] - from[i]) * inv;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

template <class F, class R>
void StaticIndex::segment(const btVector3& from, const btVector3& to, const btVector3& grow, R&& reach, F&& visit) const {
    if (nodes.empty()) return;
    const btVector3 d = to - from;
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& n = nodes[static_cast<std::size_t>(stack[--top])];
        const btScalar r = reach();
        if (r <= 0) return;
        if (!segmentMeetsBox(from, d, n.lo - grow, n.hi + grow, r)) continue;
        if (n.count > 0) {
            for (int i = n.first; i < n.first + n.count; ++i) visit(items[static_cast<std::size_t>(i)]);
            continue;
        }
        const int self = static_cast<int>(&n - nodes.data());
        stack[top++] = n.right;
        stack[top++] = self + 1;
    }
}

struct BodyProxy {
    Rigidbody* rb = nullptr;
    Handle<Rigidbody> handle;
    std::uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderProxy*> parts;   // solid colliders, by id
    std::vector<ColliderProxy*> riders;  // triggers that ride along
    Mat4 synced{std::numeric_limits<float>::quiet_NaN()};
    Vec3 comOffset{0};  // scaled centre of mass in the object's frame
    btTransform previous = btTransform::getIdentity();  // pose before the step (swept tests)
    btVector3 linearBefore{0, 0, 0}, angularBefore{0, 0, 0};  // velocities before the step
    int layer = 0;
    std::size_t slot = 0;
    bool inWorld = false;
    bool singleShape = false;  // the one part's shape is the body's shape (no compound)
    // Actions that live and die with this body (raycast vehicles).
    std::vector<std::shared_ptr<btActionInterface>> actions;
    bool neverSleeps = false;   // a vehicle chassis: its action must run every step
    bool yawOnly = false;       // turns about the world's up axis only (a bike stays upright)
    bool besideCharacter = false;  // shares its object with a CharacterController
    bool kinematic() const { return besideCharacter || rb->isKinematic(); }
};

struct PairKey {
    std::uint64_t a = 0, b = 0;  // a < b
    friend bool operator<(const PairKey& x, const PairKey& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
    friend bool operator==(const PairKey&, const PairKey&) = default;
};

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::uint64_t nextId = 1;
    std::uint64_t steps = 0;
    float lastDt = 0.02f;
    std::uint32_t layerMatrix[kLayerCount];

    struct Pair {
        Handle<Collider> a, b;  // a has the lower id
        bool trigger = false;
        bool enterDelivered = false;
        std::uint64_t seen = 0;  // the last step that found it
    };
    std::map<PairKey, Pair> pairs;
    // Enabled colliders kept out by a zero scale: they join once the scale is usable again.
    std::vector<Handle<Collider>> parked;
    // The colliders on each transform the world watches for us: a step syncs only what moved.
    World* owner = nullptr;  // the world of the colliders
    std::unordered_map<const Transform*, std::vector<Collider*>> onTransform;
    std::vector<Transform*> movedScratch;
    std::vector<Handle<Collider>> syncScratch;
    // On: every step compares every collider's pose instead (the tests compare the two).
    bool fullSync = false;

    // --- registration (from the components) ---------------------------------------------------
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void rebuildCollider(Collider& c);  // same id, new shape
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void bodySettingsChanged(Rigidbody& rb);
    void setKinematic(Rigidbody& rb);

    // --- helpers ------------------------------------------------------------------------------
    BodyProxy* hostOf(const Collider& c) const;  // nearest registered body at or above c
    bool makeShape(ColliderProxy& p);
    void attachPart(BodyProxy& b, ColliderProxy& p);
    void detachPart(ColliderProxy& p);
    void placeOwnObject(ColliderProxy& p);  // creates or re-adds p's own collision object
    void removeOwnObject(ColliderProxy& p);
    void rebuildBody(BodyProxy& b);  // shape and mass from the parts, re-added to the world
    void addBodyToWorld(BodyProxy& b);
    void removeBodyFromWorld(BodyProxy& b);
    btTransform bodyFrame(const BodyProxy& b) const;
    btTransform colliderFrame(const ColliderProxy& p) const;
    void applyDamping(BodyProxy& b);
    void syncAll(bool forQueries);
    void syncCollider(ColliderProxy& p, bool forQueries);
    void writeBack();
    void collectPairs();
    void sweepContinuous();
    void deliver(World& w);
    bool pairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const;
    bool colliderPasses(const ColliderProxy& p, LayerMask mask, bool hitTriggers) const;
    ColliderProxy* colliderOf(const btCollisionObject* o, int childIndex) const;
    void refilterAll();
    // Bodies and layers for the engine's own rays (vehicles, characters).
    bool solidFor(const btCollisionObject* o, int layer, const btCollisionObject* self) const;

    // One ray through the physics, for every query that casts rays. Bullet's broadphase finds
    // the candidates; boxes, spheres and capsules (alone or as the parts of a body) are tested
    // exactly here, meshes and anything else by Bullet. Hits come in no particular order, only
    // at fractions below `closest`; a closest-hit visitor lowers it as it goes.
    struct RayVisit {
        virtual ~RayVisit() = default;
        virtual bool wants(const btCollisionObject* o) const = 0;
        // childIndex: the part of a body's compound, or a mesh's triangle, or -1.
        virtual void hit(const btCollisionObject* o, int childIndex, btScalar fraction, const btVector3& normal) = 0;
        btScalar closest = 1;
    };
    void castRay(const btVector3& from, const btVector3& to, RayVisit& v) const;
    void castRayAt(const btVector3& from, const btVector3& to, const btCollisionObject* o, RayVisit& v) const;
    // Off: every ray goes through Bullet's generic convex test (the tests compare the two).
    bool shapeRayTests = true;

    // Queries look at static geometry through the index, and at the rest (bodies, characters,
    // triggers that ride, geometry that moved lately) one by one, or through Bullet's broadphase
    // when there are many. Both are made again when something joins, leaves or moves.
    mutable StaticIndex staticIndex;
    // The tree's entries: a collider that leaves the physics leaves a null behind, so that the
    // tree is made again only once enough has changed (treeChanges), not at every change.
    mutable std::vector<ColliderProxy*> treeRefs;
    mutable std::size_t treeChanges = 0;
    mutable std::vector<const btCollisionObject*> movers;
    mutable bool staticDirty = true, moversDirty = true;
    mutable std::uint64_t nextSettle = 0;  // 0, or the step at which moved geometry may join the index
    bool useStaticIndex = true;            // off: Bullet's broadphase for everything (the tests compare)
    static constexpr std::uint64_t kSettleSteps = 100;
    static constexpr std::size_t kMaxMovers = 48;
    static bool indexable(const ColliderProxy& p);
    void refreshIndex() const;

    // Reports found by the last step, delivered after it.
    struct Event {
        enum Kind : std::uint8_t { Exit, Enter, Collide } kind = Enter;
        PairKey key;
        Handle<Collider> a, b;
        Vec3 point{0}, normalOnB{0};  // Collide: normal from b towards a
    };
    std::vector<Event> events;
    std::vector<Event> crossings;  // enter+leave pairs of swept tests, after the others
};

}  // namespace ds
