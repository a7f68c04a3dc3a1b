/*
 * Moves the camera by a deflection that eases towards -1, 0 or 1; without an input device the keys
 * count as released.
 */
#include "warden/move_camera.hpp"

#include <algorithm>

#include "platform/core/world.hpp"
#include "platform/input/input.hpp"

void move_camera::lateUpdate() {
    const ds::Input* in = ds::Input::current();
    auto held = [in](ds::Key k) { return in && in->key(k); };
    if (in && in->keyDown(ds::Key::Q)) dontTouchButtons = !dontTouchButtons;
    float goal = 0;
    if (dontTouchButtons) goal = 1;
    else if (held(ds::Key::Left)) goal = -1;
    else if (held(ds::Key::Right)) goal = 1;
    const float dt = ds::Time::deltaTime();
    const float step = dt * DragSpeed;
    // min and max stop dir at the goal: with DragSpeed 2, a 0.1 s frame takes 0.9 to 1, not 1.1.
    dir = dir < goal ? std::min(goal, dir + step) : std::max(goal, dir - step);
    const float m = held(ds::Key::LeftShift) ? 3.f : 1.f;
    // The axis is negated, so Left moves towards positive x.
    transform().setPosition(transform().position() + ds::Vec3(-1, 0, 0) * (dir * m * dt * Speed));
}

void move_camera::describe(ds::ClassInfo<move_camera>& c) {
    using T = move_camera;
    c.field("Speed", &T::Speed).field("DragSpeed", &T::DragSpeed).field("dir", &T::dir).field("dontTouchButtons", &T::dontTouchButtons);
}
DS_REGISTER(move_camera)
