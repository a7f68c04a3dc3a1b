#pragma once
// Touches, the mouse as the primary pointer, and keys. Backends (the window, the automation
// driver) inject raw events at any time; they take effect together at the start of the next
// frame, so "pressed this frame" means the same thing everywhere.
//
// Screen coordinates are pixels with the origin at the top-left corner of the screen.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/world.hpp"

namespace ds {

enum class Key : std::uint8_t {
    Escape, Left, Right, Up, Down, Q, E, LeftShift, Space, W, A, S, D, Return, F11, Count
};
// "Escape", "Left", "LeftShift", ... (the names scripts use); nullopt for an unknown name.
std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key k);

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
    bool backReleased() const { return keyUp(Key::Escape); }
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

private:
    static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
    struct Raw {
        enum Kind { KeyEv, TouchEv, MouseMove, MouseButton, MiddleButton, MouseDelta } kind;
        Key key{};
        bool down = false;
        int id = 0;
        TouchPhase phase{};
        Vec2 pos{0};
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
};

}  // namespace ds
