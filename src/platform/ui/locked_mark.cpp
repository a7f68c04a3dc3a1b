/*
 * Sets the mark active exactly while the control is not interactable, touching it only on a
 * difference; with no control found, the mark is hidden.
 */
#include "platform/ui/locked_mark.hpp"

namespace ds {

void LockedMark::refresh() {
    Object* m = mark.get();
    if (!m) return;
    const Control* c = control ? control.get() : object().getComponent<Control>();
    const bool locked = c && !c->interactable();
    if (m->activeSelf() != locked) m->setActive(locked);
}

void LockedMark::describe(ClassInfo<LockedMark>& c) {
    c.inherits<Behaviour>().field("control", &LockedMark::control).field("mark", &LockedMark::mark);
}
DS_REGISTER(LockedMark)

}  // namespace ds
