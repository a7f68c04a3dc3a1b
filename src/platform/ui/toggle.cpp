/*
 * Stores the on state and keeps graphic's active flag equal to it. Clicks and SetIsOn go through
 * setIsOn, which fires the event on a change, while scene loading sets the state silently.
 */
#include "platform/ui/toggle.hpp"

namespace ds {

void Toggle::describe(ClassInfo<Toggle>& c) {
    c.inherits<Control>()
        .property("isOn", &Toggle::isOn, &Toggle::setIsOnWithoutNotify)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("graphic", &Toggle::graphic)
        .method("SetIsOn", &Toggle::setIsOn);
}
DS_REGISTER(Toggle)

void Toggle::setIsOnWithoutNotify(bool on) {
    on_ = on;
    showGraphic();
}

void Toggle::setIsOn(bool on) {
    if (on == on_) return;
    setIsOnWithoutNotify(on);
    onValueChanged.invoke();
}

void Toggle::pointerUp(Vec2, bool over) {
    if (over) setIsOn(!on_);
}

void Toggle::showGraphic() {
    if (Object* g = graphic.get(); g && g->activeSelf() != on_) g->setActive(on_);
}

}  // namespace ds
