#pragma once
// A looping scale pulse, the attention animation of menu buttons. It runs on unscaled time, so a
// paused game's panels still pulse. Removing it (remove(), or destroying or disabling the
// component) puts the original scale back.
#include "platform/core/behaviour.hpp"

namespace ds {

class PulseTween : public Behaviour {
    DS_CLASS(PulseTween)

    float amplitude = 0.1f;  // scale swings by this fraction either way
    float period = 1;        // seconds per full pulse

    // Restores the scale and destroys this component.
    void remove();
    // Removes every pulse of an object. Harmless when it has none left (already removed, this
    // frame or before) and when the object is null.
    static void removeFrom(Object* o);

    void onEnable() override;
    void onDisable() override { restore(); }
    void onDestroy() override { restore(); }
    void update() override;

private:
    void restore();
    Vec3 original_{1};
    float phase_ = 0;
    bool running_ = false;
    bool removed_ = false;
};

}  // namespace ds
