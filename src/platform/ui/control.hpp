#pragma once
// Base of the controls that take pointers (buttons, sliders, toggles, the stick). The event
// system hands a control the pointers pressed on it; the control holds one pointer at a time.
#include <optional>

#include "platform/core/behaviour.hpp"
#include "platform/input/input.hpp"

namespace ds {

class EventSystem;

class Control : public Behaviour {
    DS_CLASS(Control)

    // The key and the pad button that press this control like a finger does (down on the key's
    // press, click on its release), while it is the top-most one shown with that key. Key::Count
    // and PadButton::Count: none. Their glyphs show beside it while the player uses keys or a pad.
    Key key = Key::Count;
    PadButton padButton = PadButton::Count;

    bool interactable() const { return interactable_; }
    // Turning a held control non-interactable releases it (onUp fires, no click).
    void setInteractable(bool on);
    // True while a pointer pressed on this control is down.
    bool held() const { return pointer_.has_value(); }
    // Can take a press now: active in the scene, enabled and interactable.
    bool acceptsPointer() const { return interactable_ && isActiveAndEnabled(); }

    // Hidden while held: the press ends (a pedal lets go). Going away with its object: silently.
    void onDisable() override;
    void onDestroy() override { pointer_.reset(); }

protected:
    // Called by the event system with screen positions. down returns false to refuse the pointer.
    virtual void pointerDown(Vec2 pos) { (void)pos; }
    virtual void pointerMove(Vec2 pos) { (void)pos; }
    // over: the release happened over this control (nothing else on top of it there).
    virtual void pointerUp(Vec2 pos, bool over) { (void)pos, (void)over; }
    // The pointer was taken away without a release (disabled, made non-interactable).
    virtual void pointerCancelled() {}

private:
    friend class EventSystem;
    bool beginPointer(int id, Vec2 pos);
    void movePointer(int id, Vec2 pos);
    void endPointer(int id, Vec2 pos, bool over);
    void cancelPointer();
    bool holds(int id) const { return pointer_ && *pointer_ == id; }

    bool interactable_ = true;
    std::optional<int> pointer_;
};

}  // namespace ds
