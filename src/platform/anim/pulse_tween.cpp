/*
 * Swings an object's local scale around the value it had when the component was enabled. onEnable
 * captures that scale, update recomputes the current one from it and a wrapping phase, and restore
 * puts it back. running_ marks that a scale is captured, so update and restore do nothing without
 * it.
 */
#include "platform/anim/pulse_tween.hpp"

#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

void PulseTween::describe(ClassInfo<PulseTween>& c) {
    c.inherits<Behaviour>()
        .field("amplitude", &PulseTween::amplitude)
        .field("period", &PulseTween::period)
        .method("Remove", &PulseTween::remove);
}
DS_REGISTER(PulseTween)

void PulseTween::onEnable() {
    if (running_ || removed_) return;
    if (!(period > 0) || !std::isfinite(period)) {
        log::error("{}: PulseTween.period must be above 0, got {}; using 1", object().path(), period);
        period = 1;
    }
    original_ = transform().localScale();
    phase_ = 0;
    running_ = true;
}

void PulseTween::update() {
    if (!running_) return;
    phase_ = std::fmod(phase_ + world().time().unscaledDeltaTime / period, 1.f);
    // With amplitude 0.1, phase 0.25 gives 1.1 and phase 0.75 gives 0.9. Multiplying original_
    // rather than the current scale keeps the swings from compounding.
    const float k = 1 + amplitude * std::sin(phase_ * 6.2831853f);
    transform().setLocalScale(original_ * k);
}

void PulseTween::restore() {
    if (!running_) return;
    running_ = false;
    transform().setLocalScale(original_);
}

void PulseTween::remove() {
    if (removed_) return;
    // Set first, so a repeated call returns early and destroy is asked for once.
    removed_ = true;
    restore();
    world().destroy(*this);
}

void PulseTween::removeFrom(Object* o) {
    if (!o) return;
    for (PulseTween* t : o->getComponents<PulseTween>()) t->remove();
}

}  // namespace ds
