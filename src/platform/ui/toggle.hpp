#pragma once
// An on/off switch: a click flips isOn. graphic, when set, is shown exactly while it is on.
#include "platform/core/event.hpp"
#include "platform/ui/control.hpp"

namespace ds {

class Toggle : public Control {
    DS_CLASS(Toggle)

    Event onValueChanged;  // after a change through setIsOn or a click
    Handle<Object> graphic;

    bool isOn() const { return on_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    void awake() override { showGraphic(); }

protected:
    void pointerUp(Vec2 pos, bool over) override;

private:
    void showGraphic();
    bool on_ = false;
};

}  // namespace ds
