#pragma once
// An on-screen stick for walking. A touch (or the mouse button) that goes down inside the pad's
// screen rectangle takes hold of the stick; dragging it away from where it went down deflects it,
// fully at `radius` pixels. The arrow keys and W A S D push it too, and LeftShift (or the run
// button bound to RunDown/RunUp) asks to run.
//
// The stick image and the touch area are scene objects the pad can show and hide; while touches
// are switched off (or the area object is hidden) the pad ignores them and lets go of the stick.
#include <cstdint>

#include "platform/core/behaviour.hpp"

namespace ds {

class TouchPad : public Behaviour {
    DS_CLASS(TouchPad)

    // Screen pixels, or the reference pixels of the canvas the area object is on (see refresh).
    Vec2 areaMin{0, 360};     // top-left of where a touch takes hold
    Vec2 areaMax{640, 720};   // bottom-right
    float radius = 100;       // pixels of drag for a full deflection
    Handle<Object> stick;     // the stick's image
    Handle<Object> area;      // the touch area's image
    bool touchEnabled = true;
    bool keyboard = true;

    // x to the right, y forwards (up the screen); at most 1 long.
    Vec2 axis() const;
    bool running() const;
    bool touching() const;
    // Where the stick is drawn: pixels from the point the touch went down.
    Vec2 stickOffset() const;

    void SetTouchEnabled(bool on);
    void SetStickVisible(bool on);
    void SetAreaVisible(bool on);
    void RunDown() { runHeld_ = true; }
    void RunUp() { runHeld_ = false; }

    void update() override { refresh(); }
    void onDisable() override;

private:
    void refresh() const;
    mutable std::uint64_t frame_ = ~0ull;
    mutable int pointer_ = 0;
    mutable bool holding_ = false;
    mutable Vec2 origin_{0}, offset_{0}, axis_{0};
    mutable bool run_ = false;
    bool runHeld_ = false;
};

}  // namespace ds
