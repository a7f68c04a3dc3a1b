/*
 * Turns the pointer callbacks of Control into events, a click sound and a tint. Control has
 * already dropped the pointer when it reports a release or a cancel, so the button no longer
 * counts as held when onUp fires.
 */
#include "platform/ui/button.hpp"

#include "platform/audio/audio.hpp"

namespace ds {

void Button::describe(ClassInfo<Button>& c) {
    c.inherits<Control>()
        .field("onClick", &Button::onClick)
        .field("onDown", &Button::onDown)
        .field("onUp", &Button::onUp)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("clickSound", &Button::clickSound);
}
DS_REGISTER(Button)

Color Button::tint() const {
    if (!interactable()) return disabledColor;
    return held() ? pressedColor : normalColor;
}

void Button::pointerDown(Vec2) { onDown.invoke(); }

void Button::pointerUp(Vec2, bool over) {
    // An onUp handler may destroy this button outright.
    Handle<Button> self(this);
    onUp.invoke();
    // An onUp handler may also have disabled the button, so its state is asked again.
    if (over && self && acceptsPointer()) {
        // Played before onClick, whose handlers may destroy this button.
        if (!clickSound.empty())
            if (auto* audio = world().system<AudioSystem>()) audio->playOneShot(object(), clickSound);
        onClick.invoke();
    }
}

void Button::pointerCancelled() { onUp.invoke(); }

}  // namespace ds
