#pragma once
// Leads the guidance marker round a wall: while the player stands inside this object's box (a
// room, say, centre at this object, `size` across, turned with it), `indicator` points at `via`
// (the room's door) instead of its own target, so the marker shows the way out before it shows
// where to go. Outside the box the indicator points where it pointed before.
#include "platform/core/behaviour.hpp"
#include "platform/core/math.hpp"

namespace ds {
class NavIndicator;
}

class MarkerVia : public ds::Behaviour {
    DS_CLASS(MarkerVia)

    ds::Handle<ds::NavIndicator> indicator;
    ds::Handle<ds::Object> via;
    ds::Handle<ds::Object> player;
    ds::Vec3 size{1};

    void update() override;
    void onDisable() override;

private:
    bool leading_ = false;
    ds::Handle<ds::Object> before_;  // the indicator's own target, put back on the way out
    void lead(bool on);
};
