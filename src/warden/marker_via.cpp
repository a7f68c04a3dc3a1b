/*
 * Tests each frame whether the player is inside a turned box and, only when the answer changes,
 * swaps the indicator's target for via or puts the saved one back.
 */
#include "warden/marker_via.hpp"

#include <cmath>

#include "platform/services/nav_indicators.hpp"

void MarkerVia::lead(bool on) {
    ds::NavIndicator* n = indicator.get();
    if (!n || on == leading_) return;
    leading_ = on;
    if (on) {
        before_ = n->target;
        n->SetTarget(via.get());
    } else {
        n->target = before_;
    }
    if (ds::NavIndicatorService* s = ds::NavIndicatorService::current()) s->refresh();
}

void MarkerVia::update() {
    const ds::Object* p = player.get();
    const ds::NavIndicator* n = indicator.get();
    bool inside = false;
    if (p && p->activeInScene() && n && n->isActiveAndEnabled() && via.get()) {
        // The inverse rotation brings the offset into the box's own axes: with size.x 4, local.x
        // passes from -2 to 2.
        const ds::Vec3 local = glm::inverse(transform().rotation()) * (p->transform().position() - transform().position());
        inside = std::abs(local.x) <= size.x * 0.5f && std::abs(local.y) <= size.y * 0.5f && std::abs(local.z) <= size.z * 0.5f;
    }
    lead(inside);
}

// Gives the target back, since update does not run while disabled.
void MarkerVia::onDisable() { lead(false); }

void MarkerVia::describe(ds::ClassInfo<MarkerVia>& c) {
    c.field("indicator", &MarkerVia::indicator)
        .field("via", &MarkerVia::via)
        .field("player", &MarkerVia::player)
        .field("size", &MarkerVia::size);
}
DS_REGISTER(MarkerVia)
