#include "platform/character/touch_pad.hpp"

#include <cmath>

#include "platform/input/input.hpp"
#include "platform/ui/canvas.hpp"

namespace ds {

void TouchPad::describe(ClassInfo<TouchPad>& c) {
    c.inherits<Behaviour>()
        .field("areaMin", &TouchPad::areaMin)
        .field("areaMax", &TouchPad::areaMax)
        .field("radius", &TouchPad::radius)
        .field("stick", &TouchPad::stick)
        .field("area", &TouchPad::area)
        .field("touchEnabled", &TouchPad::touchEnabled)
        .field("keyboard", &TouchPad::keyboard)
        .method("SetTouchEnabled", &TouchPad::SetTouchEnabled)
        .method("SetStickVisible", &TouchPad::SetStickVisible)
        .method("SetAreaVisible", &TouchPad::SetAreaVisible)
        .method("RunDown", &TouchPad::RunDown)
        .method("RunUp", &TouchPad::RunUp);
}
DS_REGISTER(TouchPad)

void TouchPad::SetTouchEnabled(bool on) {
    touchEnabled = on;
    if (!on) holding_ = false;
}

void TouchPad::SetStickVisible(bool on) {
    if (Object* s = stick.get()) s->setActive(on);
}

void TouchPad::SetAreaVisible(bool on) {
    if (Object* a = area.get()) a->setActive(on);
}

void TouchPad::onDisable() {
    holding_ = false;
    // Cleared here because a refresh() already done this frame would not run again to do it.
    axis_ = offset_ = Vec2(0);
}

Vec2 TouchPad::axis() const {
    refresh();
    return axis_;
}
bool TouchPad::running() const {
    refresh();
    return run_;
}
bool TouchPad::touching() const {
    refresh();
    return holding_;
}
Vec2 TouchPad::stickOffset() const {
    refresh();
    return offset_;
}

// Worked out once a frame, on first use, so whoever reads it first sees this frame's input.
void TouchPad::refresh() const {
    const World& w = world();
    if (frame_ == w.time().frameCount) return;
    frame_ = w.time().frameCount;
    axis_ = offset_ = Vec2(0);
    run_ = false;
    const Input* in = w.system<Input>();
    if (!in || !isActiveAndEnabled()) {
        holding_ = false;
        return;
    }
    const Object* a = area.get();
    const bool touchable = touchEnabled && (!a || a->activeInScene());
    // With its area on a canvas, the area and the radius are that canvas's reference pixels, the
    // area measured from the bottom-left as the HUD's stick is: the pad then keeps its place and
    // feel on a screen of any size and density. Without one they are screen pixels.
    float k = 1;
    Vec2 lift(0);  // added to a point's scaled position to put it in reference pixels
    if (const RectTransform* rt = a ? a->getComponent<RectTransform>() : nullptr)
        if (const Canvas* cv = rt->canvas(); cv && cv->scaleFactor() > 0) {
            k = cv->scaleFactor();
            lift.y = cv->referenceResolution.y - cv->screenSize().y / k;
        }
    auto inArea = [&](Vec2 screen) {
        const Vec2 p = screen / k + lift;
        return p.x >= areaMin.x && p.y >= areaMin.y && p.x <= areaMax.x && p.y <= areaMax.y;
    };
    if (!touchable) holding_ = false;
    if (holding_) {
        bool still = false;
        for (const PointerEvent& p : in->heldPointers())
            if (p.pointerId == pointer_) {
                offset_ = p.position - origin_;
                still = true;
            }
        holding_ = still;
        if (!still) offset_ = Vec2(0);
    }
    if (!holding_ && touchable) {
        for (const PointerEvent& p : in->pointerEvents()) {
            if (!p.down || !inArea(p.position)) continue;
            holding_ = true;
            pointer_ = p.pointerId;
            origin_ = p.position;
            break;
        }
    }
    Vec2 v(0);
    if (holding_) {
        const float r = (radius > 1 && std::isfinite(radius) ? radius : 100.f) * k;
        v = Vec2(offset_.x, -offset_.y) / r;  // screen y grows downwards
    }
    if (keyboard) {
        v.x += (in->key(Key::Right) || in->key(Key::D) ? 1.f : 0.f) - (in->key(Key::Left) || in->key(Key::A) ? 1.f : 0.f);
        v.y += (in->key(Key::Up) || in->key(Key::W) ? 1.f : 0.f) - (in->key(Key::Down) || in->key(Key::S) ? 1.f : 0.f);
        v += in->padMove();  // the left stick walks, pressing it in runs
        in->takeMovement();
    }
    const float len = glm::length(v);
    axis_ = len > 1.f ? v / len : v;
    run_ = runHeld_ || (keyboard && (in->key(Key::LeftShift) || in->pad(PadButton::LeftStick)));
}

}  // namespace ds
