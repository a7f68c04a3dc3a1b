#pragma once
// The physics of a world, on Bullet. The app adds it to the World before building scenes:
//
//   world.addSystem(std::make_unique<ds::PhysicsWorld>());
//
// Each fixed step: poses of colliders and bodies are brought up to their transforms, one physics
// step runs, dynamic bodies write their poses back, then the reports of that step are delivered:
// first every leave, then every enter and collision, each to the behaviours of both objects (and
// of the body's object when the collider sits below it). Reports follow the order of detection,
// which is the same on every run of the same scene. An exception in a handler is logged and the
// rest still run. Overlap means the shapes really intersect (touching is not overlapping).
//
// Queries (raycast, overlapSphere, ...) see the poses of the last step: a transform set since
// then is seen after the next step, or at once after syncTransforms().
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/world.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/layers.hpp"
#include "platform/physics/rigidbody.hpp"

namespace ds {

// What a behaviour's onCollisionEnter receives: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Object* object = nullptr;        // its object
    Rigidbody* rigidbody = nullptr;  // its body, or null for static geometry
    Vec3 point{0};                   // the deepest contact point
    Vec3 normal{0};                  // from the other collider towards this one
    Vec3 relativeVelocity{0};        // the other's velocity minus this one's, at the point
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Object& object() const { return collider->object(); }
    Rigidbody* rigidbody() const { return collider->attachedRigidbody(); }
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

class PhysicsWorld : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld* of(const World& w) { return w.system<PhysicsWorld>(); }
    // The current world's physics, or null.
    static PhysicsWorld* current();

    Vec3 gravity() const;
    void setGravity(Vec3 g);

    // Which layers meet (all pairs by default). Changing it re-checks every existing pair.
    void setLayerCollision(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    // --- queries ------------------------------------------------------------------------------
    // The nearest collider along the ray, within maxDistance. A ray that starts inside a collider
    // does not hit that one. A zero or non-finite direction is logged and hits nothing.
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                      LayerMask mask = kDefaultRaycastLayers, bool hitTriggers = false) const;
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = kInfinity, LayerMask mask = kDefaultRaycastLayers,
                                      bool hitTriggers = false) const {
        return raycast(ray.origin, ray.direction, maxDistance, mask, hitTriggers);
    }
    // Every collider along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                       LayerMask mask = kDefaultRaycastLayers, bool hitTriggers = false) const;
    // Every collider that overlaps the sphere, nearest first (by the distance from the centre to
    // the collider's surface, then by creation order of the colliders).
    std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask = kAllLayers,
                                         bool hitTriggers = false) const;
    // The first collider a sphere moving from origin along direction touches.
    std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
                                         LayerMask mask = kDefaultRaycastLayers, bool hitTriggers = false) const;

    // Brings every physics pose up to its transform now.
    void syncTransforms();

    // --- counters -----------------------------------------------------------------------------
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    std::uint64_t stepCount() const;
    std::size_t contactPairCount() const;  // overlapping trigger pairs and touching solid pairs

    // --- the frame ----------------------------------------------------------------------------
    void fixedStep(World& w, float dt) override;
    // Takes in bodies and colliders that were enabled before this system was added.
    void sceneStarted(World& w, Scene& s) override;

    // Engine internals (vehicles, characters, the colliders and bodies themselves).
    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The current world's physics queries; empty results when the world has no physics.
namespace Physics {
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = PhysicsWorld::kInfinity,
                                  LayerMask mask = kDefaultRaycastLayers, bool hitTriggers = false);
std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask = kAllLayers, bool hitTriggers = false);
Vec3 gravity();
}  // namespace Physics

}  // namespace ds
