/*
 * Reads and writes a navigation area as its scene-file name and registers NavStatic's one field.
 */
#include "platform/nav/nav_static.hpp"

namespace ds {

const char* navAreaName(NavArea a) { return a == NavArea::Obstacle ? "Obstacle" : "Walkable"; }

std::string ValueTraits<NavArea>::from(const Value& v, NavArea& out) {
    if (auto s = v.as<std::string>()) {
        if (*s == "Walkable") return out = NavArea::Walkable, "";
        if (*s == "Obstacle") return out = NavArea::Obstacle, "";
        return "unknown navigation area \"" + *s + "\" (Walkable or Obstacle)";
    }
    // Numbers pass too, in enum order: 0 is Walkable, 1 Obstacle; 2 falls through to the error
    // with `out` unchanged.
    if (auto i = v.as<int>(); i && (*i == 0 || *i == 1)) return out = static_cast<NavArea>(*i), "";
    return "expected \"Walkable\" or \"Obstacle\"";
}

void NavStatic::describe(ClassInfo<NavStatic>& c) { c.inherits<Behaviour>().field("area", &NavStatic::area); }
DS_REGISTER(NavStatic)

}  // namespace ds
