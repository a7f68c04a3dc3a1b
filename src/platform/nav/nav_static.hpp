#pragma once
// Marks static level geometry for the navigation mesh: every solid BoxCollider and MeshCollider on
// this object and below it (down to the next NavStatic) is ground to walk on or an obstacle to
// walk around. Colliders without a NavStatic above them are not part of the mesh.
#include "platform/core/behaviour.hpp"

namespace ds {

enum class NavArea { Walkable, Obstacle };
const char* navAreaName(NavArea a);

// Scene files name the area ("Walkable", "Obstacle").
template <>
struct ValueTraits<NavArea> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, NavArea& out);
    static Value to(NavArea a) { return navAreaName(a); }
};

class NavStatic : public Behaviour {
    DS_CLASS(NavStatic)
    NavArea area = NavArea::Walkable;
};

}  // namespace ds
