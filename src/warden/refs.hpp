#pragma once
// Small helpers for the mission code's scene references: the level controller, a component that
// the scene must provide, a numbered child, a nav marker switched on or off. A missing piece throws MissingReference,
// which the frame loop logs with the object and hook.
#include <fmt/format.h>

#include "platform/core/world.hpp"
#include "platform/services/nav_indicators.hpp"
#include "warden/traffic_game_manager.hpp"

namespace warden {

// The level controller of the loaded gameplay scene; every zone class reaches it through here.
inline TrafficGameManager& controller() {
    TrafficGameManager* gm = TrafficGameManager::instance();
    if (!gm) throw ds::MissingReference("no level controller in the scene");
    return *gm;
}

template <class C>
C& need(ds::Object& o) {
    C* c = o.getComponent<C>();
    if (!c) throw ds::MissingReference(fmt::format("{} has no {}", o.path(), C::kClassName));
    return *c;
}

inline ds::Object& childOf(ds::Object& o, std::size_t i) { return o.transform().child(i).object(); }

inline void setNavMarker(ds::Object& o, bool on) { need<ds::NavIndicator>(o).setEnabled(on); }

inline void putAt(ds::Object& who, const ds::Object& where) {
    who.transform().setPositionAndRotation(where.transform().position(), where.transform().rotation());
}

}  // namespace warden
