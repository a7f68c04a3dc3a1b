/*
 * Turns the pointer position into a stick value clipped to length 1 and moves the handle to match;
 * release or cancel zeroes both.
 */
#include "platform/ui/joystick.hpp"

#include <algorithm>

namespace ds {

void Joystick::describe(ClassInfo<Joystick>& c) {
    c.inherits<Control>().field("range", &Joystick::range).field("handle", &Joystick::handle);
}
DS_REGISTER(Joystick)

void Joystick::follow(Vec2 pos) {
    auto rt = object().getComponent<RectTransform>();
    Canvas* cv = rt ? rt->canvas() : nullptr;
    auto r = rt ? rt->screenRect() : std::nullopt;
    if (!r || !cv) return;
    const float k = cv->scaleFactor();
    // In screen pixels: range 50 at scale factor 2 gives reach 100, so a pointer 50 pixels right
    // of centre reads 0.5.
    float reach = range > 0 ? range * k : std::min(r->size.x, r->size.y) * 0.5f;
    if (reach <= 0) return;
    Vec2 d = (pos - r->center()) / reach;
    d.y = -d.y;  // screen y runs down
    const float len = glm::length(d);
    value_ = len > 1 ? d / len : d;
    if (RectTransform* h = handle.get()) h->anchoredPosition = value_ * (reach / k);
}

void Joystick::reset() {
    value_ = Vec2(0);
    if (RectTransform* h = handle.get()) h->anchoredPosition = Vec2(0);
}

}  // namespace ds
