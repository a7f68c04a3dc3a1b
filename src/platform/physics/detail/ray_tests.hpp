#pragma once
// Engine-internal, for tests: rays through the shapes' exact tests (the default) or every one
// through Bullet's generic convex test, so that the two can be compared.
namespace ds {
class PhysicsWorld;
namespace detail {
void setShapeRayTests(PhysicsWorld& physics, bool on);
}
}  // namespace ds
