#pragma once
// Routes pointer presses to on-screen controls. Added to the world after Input, so that in the
// input step it sees the frame's pointer events Input has just applied.
//
// A press goes to the top-most raycast target under the pointer (draw order: uiLayers). A
// raycast target is an object with a RectTransform that carries an enabled Image with
// raycastTarget, or a control and no Image at all. The press then belongs to the nearest control
// at or above the target: if that control cannot take it (not interactable, disabled) or there is
// none (a panel), nobody gets it and nothing below is reached. Inactive objects are neither
// drawn nor hit, so presses pass through them.
//
// Keys and pads: a control's key (or pad button) presses the top-most shown control that names
// it, as a finger would. Tab moves the focus through the shown controls in draw order; the
// arrows and the d-pad move it by direction, unless the player's walking or driving took them
// this frame (a paused game gives them back); Enter and the pad's A press the focused control.
// A back-key release (Escape, a phone's back key, the pad's Back) that nothing on screen acted on
// asks the scene's GameplayPause (at the end of the frame, after every behaviour had its look).
// While a modal panel shows (modal_panel.hpp), all of this reaches only its own controls.
// On a screen taller than wide (orientation.hpp) none of it happens: the notice to turn it shows.
#include <map>
#include <string>
#include <vector>

#include "platform/core/world.hpp"

namespace ds {

class Button;
class Input;
class Control;
struct UiLayers;

// The pointer id of presses made through press().
inline constexpr int kScriptedPointer = -2;

class EventSystem : public System {
public:
    explicit EventSystem(World& w) : world_(w) {}
    // The current world's, or null.
    static EventSystem* current();

    void input(World& w) override;
    // An advert card suspends the game: the back key closes it once its countdown is over, as
    // its close mark does, and nothing else is pressed.
    void whileSuspended(World& w, float unscaledDt) override;
    void sceneEnding(World& w, Scene& s) override;

    // The top-most raycast target at a screen position, or null.
    Object* hitTest(Vec2 screenPos) const;
    bool isPointerOverControl(Vec2 screenPos) const { return hitTest(screenPos) != nullptr; }
    // For a touch id or kMousePointer: where that pointer is now (the mouse need not be pressed).
    bool isPointerOverControl(int pointerId) const;

    // A press and release at the centre of the control's rectangle, routed in the next input step
    // like a finger's (so whatever covers the control takes it instead). Buttons and toggles.
    // Empty when queued, else why not.
    std::string press(Object& target);
    std::string press(Button& target);

    // The control keys and the pad drive (arrows, Tab, d-pad), or null. Its rectangle gets a ring.
    Control* focused() const;
    void setFocus(Control* c);

    void endOfFrame(World& w) override;

private:
    struct Scripted {
        Handle<Object> target;
        Vec2 pos;
    };
    void down(int id, Vec2 pos);
    void up(int id, Vec2 pos);
    // The control a press at pos belongs to (null when none or when the hit one cannot take it).
    Control* receiver(Vec2 pos, Object** hit = nullptr) const;
    // The same against layers already taken (uiLayers).
    static Object* hitIn(const std::vector<Object*>& order, Vec2 pos);
    static Control* receiverIn(const UiLayers& layers, Vec2 pos, Object** hit = nullptr);
    // Every shown control that takes presses now, in draw order (bottom first).
    std::vector<Control*> shownControls() const;
    void keysAndPad(Input& in);
    void moveFocus(Vec2 dir);
    void pressBinding(int pointer, Control& c);
    void releaseBinding(int pointer);

    Handle<Control> focused_;
    bool portrait_ = false;  // the turn-your-phone notice shows
    World& world_;

    std::map<int, Handle<Control>> captured_;
    std::vector<Scripted> scripted_;
};

}  // namespace ds
