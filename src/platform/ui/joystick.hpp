#pragma once
// An on-screen stick: while a pointer pressed on it is down, value() is the pointer's offset from
// the centre of the stick's rectangle over `range` reference pixels, clipped to the unit circle
// (x right, y up). It reads zero when released. handle, when set, follows the offset.
#include "platform/ui/canvas.hpp"
#include "platform/ui/control.hpp"

namespace ds {

class Joystick : public Control {
    DS_CLASS(Joystick)

    float range = 0;  // reference pixels; 0 = half the smaller side of the stick's rectangle
    Handle<RectTransform> handle;

    Vec2 value() const { return value_; }

protected:
    void pointerDown(Vec2 pos) override { follow(pos); }
    void pointerMove(Vec2 pos) override { follow(pos); }
    void pointerUp(Vec2, bool) override { reset(); }
    void pointerCancelled() override { reset(); }

private:
    void follow(Vec2 pos);
    void reset();
    Vec2 value_{0};
};

}  // namespace ds
