#pragma once
// A carry point that goes where a hand goes: after the frame's animation, this object moves to
// the first active one of `hands` (several, since each outfit has its own arms), at `offset` in
// that hand's own frame. It keeps its own rotation against its parent, so a carried pot stays
// upright while the arm that holds it swings or lifts. What is carried hangs under this object.
//
// Scene example (a right-hand grip between the fingers):
//   { "class": "HoldPoint", "hands": ["Model/Shirts/Tee/ArmR/Hand", "Model/Shirts/Polo/ArmR/Hand"],
//     "offset": [0, -0.05, 0.02] }
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class HoldPoint : public Behaviour {
    DS_CLASS(HoldPoint)

    std::vector<Handle<Object>> hands;
    Vec3 offset{0};  // metres, in the hand's frame

    // The hand followed in the last frame (null while none of `hands` is active).
    Object* hand() const { return hand_.get(); }

    void lateUpdate() override;

private:
    Handle<Object> hand_;
};

}  // namespace ds
