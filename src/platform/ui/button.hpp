#pragma once
// A push button. A press fires onDown, the release fires onUp and, when the pointer is released
// over the same button, onClick (as on phones: a press that slides off is not a click). A held
// button (a pedal, a walk control) is read with held() or followed through onDown/onUp.
//
// The renderer multiplies the colour of the Image on the same object by tint().
#include "platform/core/event.hpp"
#include "platform/ui/control.hpp"

namespace ds {

class Button : public Control {
    DS_CLASS(Button)

    Event onClick;
    Event onDown;
    Event onUp;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Played once on each click (a clip name, as AudioSource takes it); none when empty.
    std::string clickSound;

    // disabledColor when not interactable, pressedColor while held, else normalColor.
    Color tint() const;

protected:
    void pointerDown(Vec2 pos) override;
    void pointerUp(Vec2 pos, bool over) override;
    void pointerCancelled() override;
};

}  // namespace ds
