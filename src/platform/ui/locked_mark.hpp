#pragma once
// Shows a mark (a lock picture) while a control is not interactable and hides it while it is:
// locked level buttons show their lock without the game code knowing about it. It watches the
// control on its own object unless `control` names another.
#include "platform/core/behaviour.hpp"
#include "platform/ui/control.hpp"

namespace ds {

class LockedMark : public Behaviour {
    DS_CLASS(LockedMark)

    Handle<Control> control;
    Handle<Object> mark;

    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }
    void refresh();
};

}  // namespace ds
