#pragma once
// Touches, the mouse as the primary pointer, and keys. Backends (the window, the automation
// driver) inject raw events at any time; they take effect together at the start of the next
// frame, so "pressed this frame" means the same thing everywhere.
//
// Screen coordinates are pixels with the origin at the top-left corner of the screen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/world.hpp"

namespace ds {

enum class Key : std::uint8_t {
    Escape, Left, Right, Up, Down, Q, E, LeftShift, Space, W, A, S, D, Return, F11,
    Tab, C, F, G, H, I, P, R, X, Y, N, O, Count
};
// "Escape", "Left", "LeftShift", ... (the names scripts and scene files use); nullopt for an
// unknown name.
std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key k);
// What a player reads on a key hint: "Esc", "Shift", "E", ...
const char* keyLabel(Key k);

// A game controller's buttons, in the common layout (A at the bottom of the four face buttons).
enum class PadButton : std::uint8_t {
    A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, LeftStick, RightStick, DPadUp, DPadDown, DPadLeft, DPadRight, Count
};
// "A", "Start", "DPadUp", ... (scene files; scripts write them "Pad" + name); nullopt when unknown.
std::optional<PadButton> padButtonFromName(std::string_view name);
const char* padButtonName(PadButton b);
// Sticks run -1..1 (x right, y up), triggers 0..1.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// Scene files name keys and pad buttons by name; "" (Key::Count, PadButton::Count) is none.
template <>
struct ValueTraits<Key> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, Key& out);
    static Value to(Key k) { return std::string(k == Key::Count ? "" : keyName(k)); }
};
template <>
struct ValueTraits<PadButton> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, PadButton& out);
    static Value to(PadButton b) { return std::string(b == PadButton::Count ? "" : padButtonName(b)); }
};
// What a player reads on a pad hint: "A", "LB", "Start", ...
const char* padButtonLabel(PadButton b);

// Where the player's last input came from: the key and pad hints show for Keyboard and Gamepad.
enum class InputDevice : std::uint8_t { Pointer, Keyboard, Gamepad };

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended };

struct Touch {
    int id = 0;
    Vec2 position{0};
    Vec2 delta{0};  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// A press or release of a pointer this frame (a finger or the mouse's left button).
struct PointerEvent {
    int pointerId = 0;  // touch id; the mouse is kMousePointer
    Vec2 position{0};
    bool down = true;
};
inline constexpr int kMousePointer = -1;

class Input : public System {
public:
    // The current world's input, or null when it has none.
    static Input* current();

    // --- injection (backends) ---------------------------------------------------------------------
    void injectKey(Key k, bool down);
    void injectTouch(int id, TouchPhase phase, Vec2 position);  // Began/Moved/Ended
    void injectMouseMove(Vec2 position);
    void injectMouseButton(bool down, Vec2 position);
    void injectPadButton(PadButton b, bool down);
    // Raw value; the dead zone is applied when read.
    void injectPadAxis(PadAxis a, float value);
    // The middle button (it presses no on-screen control; cameras read it).
    void injectMiddleButton(bool down);
    // Movement of a locked (relative) mouse, in pixels; an unlocked mouse moves by injectMouseMove.
    void injectMouseDelta(Vec2 delta);
    // Whether the device has a touch screen (a phone, a tablet, a touch monitor).
    void setTouchDevice(bool on) { touchDevice_ = on; }
    void setScreenSize(Vec2 pixels) { screen_ = pixels; }
    // Drops everything held (the window lost focus).
    void releaseAll();

    // --- reading (game code and controls) ---------------------------------------------------------
    bool key(Key k) const { return held_[idx(k)]; }
    bool keyDown(Key k) const { return pressed_[idx(k)]; }
    bool keyUp(Key k) const { return released_[idx(k)]; }
    // The Escape key, a phone's back key (both arrive as Escape) or a pad's Back button.
    bool backReleased() const { return keyUp(Key::Escape) || padUp(PadButton::Back); }
    bool pad(PadButton b) const { return padHeld_[pidx(b)]; }
    bool padDown(PadButton b) const { return padPressed_[pidx(b)]; }
    bool padUp(PadButton b) const { return padReleased_[pidx(b)]; }
    // 0 inside the dead zone, then rising to ±1 (triggers 0..1).
    float padAxis(PadAxis a) const;
    static constexpr float kDeadZone = 0.2f;
    InputDevice lastDevice() const { return lastDevice_; }
    // Something on screen acted on this frame's back-key release (a closer, a bound button), so
    // the gameplay pause does not open on it too.
    void takeBack() { backTaken_ = true; }
    bool backTaken() const { return backTaken_; }
    // The walking and driving controls say they read the arrows (this frame or the last), so the
    // arrows do not also move the focus between on-screen buttons.
    void takeMovement() const { movementNow_ = true; }
    bool movementTaken() const { return movementNow_ || movementLast_; }
    // The sticks and d-pad as one walk/steer axis (x right, y forwards), length at most 1.
    Vec2 padMove() const;
    const std::vector<Touch>& touches() const { return touches_; }
    Vec2 mousePosition() const { return mouse_; }
    bool mouseHeld() const { return mouseHeld_; }
    bool middleHeld() const { return middleHeld_; }
    // How far the mouse moved this frame, in pixels (x right, y down).
    Vec2 mouseDelta() const { return mouseDelta_; }
    bool touchDevice() const { return touchDevice_; }
    // Cursor lock: the window hides the cursor and keeps it in place, reporting motion only.
    void setCursorLocked(bool on) { cursorLocked_ = on; }
    bool cursorLocked() const { return cursorLocked_; }
    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    Vec2 screenSize() const { return screen_; }
    // Every pointer held now with its position (touches and the mouse button).
    std::vector<PointerEvent> heldPointers() const;

    void input(World&) override;
    // While the game is suspended the keys still reach what is over it (the back key closes an
    // advert card), never the game: what was held is let go as it resumes.
    void whileSuspended(World& w, float) override { input(w); }
    void resumed(World&) override;

private:
    static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
    static std::size_t pidx(PadButton b) { return static_cast<std::size_t>(b); }
    struct Raw {
        enum Kind { KeyEv, TouchEv, MouseMove, MouseButton, MiddleButton, MouseDelta, PadButtonEv, PadAxisEv } kind;
        Key key{};
        bool down = false;
        int id = 0;
        TouchPhase phase{};
        Vec2 pos{0};
        PadButton padButton{};
        PadAxis padAxis{};
    };
    std::vector<Raw> queue_;
    bool held_[static_cast<std::size_t>(Key::Count)] = {};
    bool pressed_[static_cast<std::size_t>(Key::Count)] = {};
    bool released_[static_cast<std::size_t>(Key::Count)] = {};
    std::vector<Touch> touches_;
    std::vector<PointerEvent> pointerEvents_;
    Vec2 mouse_{0};
    bool mouseHeld_ = false;
    bool middleHeld_ = false;
    Vec2 mouseDelta_{0};
    bool touchDevice_ = false;
    bool cursorLocked_ = false;
    Vec2 screen_{1280, 720};
    bool padHeld_[static_cast<std::size_t>(PadButton::Count)] = {};
    bool padPressed_[static_cast<std::size_t>(PadButton::Count)] = {};
    bool padReleased_[static_cast<std::size_t>(PadButton::Count)] = {};
    float axes_[static_cast<std::size_t>(PadAxis::Count)] = {};
    InputDevice lastDevice_ = InputDevice::Pointer;
    bool backTaken_ = false;
    mutable bool movementNow_ = false;
    bool movementLast_ = false;
};

}  // namespace ds
