/*
 * Places its object at an offset in the frame of the first active hand, late in the frame.
 */
#include "platform/anim/hold_point.hpp"

#include "platform/core/world.hpp"

namespace ds {

void HoldPoint::describe(ClassInfo<HoldPoint>& c) {
    c.inherits<Behaviour>().field("hands", &HoldPoint::hands).field("offset", &HoldPoint::offset);
}
DS_REGISTER(HoldPoint)

void HoldPoint::lateUpdate() {
    // Cleared first, so hand() is null when no hand is active; the object then stays put.
    hand_ = {};
    for (const Handle<Object>& h : hands) {
        Object* o = h.get();
        if (o && o->activeInScene()) {
            hand_ = o;
            transform().setPosition(o->transform().transformPoint(offset));
            return;
        }
    }
}

}  // namespace ds
