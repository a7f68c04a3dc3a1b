/*
 * Tracks the one pointer that holds a control and turns its life into the virtual callbacks. A
 * press ends in either pointerUp or pointerCancelled, except when the object is being destroyed,
 * which drops it without a callback.
 */
#include "platform/ui/control.hpp"

namespace ds {

void Control::describe(ClassInfo<Control>& c) {
    c.inherits<Behaviour>()
        .property("interactable", &Control::interactable, &Control::setInteractable)
        .field("key", &Control::key)
        .field("padButton", &Control::padButton)
        .abstract();
}
DS_REGISTER(Control)

void Control::setInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    if (!on) cancelPointer();
}

void Control::onDisable() {
    if (object().destroying()) pointer_.reset();
    else cancelPointer();
}

bool Control::beginPointer(int id, Vec2 pos) {
    if (pointer_ || !acceptsPointer()) return false;
    // Set before the callback, so a handler that disables the control finds a press to cancel.
    pointer_ = id;
    pointerDown(pos);
    return true;
}

void Control::movePointer(int id, Vec2 pos) {
    if (holds(id)) pointerMove(pos);
}

void Control::endPointer(int id, Vec2 pos, bool over) {
    if (!holds(id)) return;
    pointer_.reset();
    pointerUp(pos, over);
}

void Control::cancelPointer() {
    if (!pointer_) return;
    // Cleared first, so a handler that cancels again finds nothing held.
    pointer_.reset();
    pointerCancelled();
}

}  // namespace ds
