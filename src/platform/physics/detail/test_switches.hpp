#pragma once
#include <cstddef>
// Engine-internal, for tests: the physics' fast paths switched off, so that each can be compared
// with the plain way of doing the same.
namespace ds {
class PhysicsWorld;
class Collider;
namespace detail {
// Off: every ray goes through Bullet's generic convex test instead of the shapes' exact tests.
void setShapeRayTests(PhysicsWorld& physics, bool on);
// Off: queries find static geometry through Bullet's broadphase instead of the static index.
void setStaticIndex(PhysicsWorld& physics, bool on);
// How many colliders queries find through the static index now.
std::size_t staticIndexSize(PhysicsWorld& physics);
// On: every step compares every collider's pose instead of syncing only the transforms that moved.
void setFullTransformSync(PhysicsWorld& physics, bool on);
// The layer the physics files a collider's contacts under (its object's, once synced); -1 when
// the collider is not in the physics.
int layerInPhysics(const Collider& c);
}  // namespace detail
}  // namespace ds
