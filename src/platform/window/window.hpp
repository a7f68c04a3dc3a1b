#pragma once
// The desktop window and its GL context (SDL2 underneath, kept out of this header).
//
// Window::open asks for OpenGL 3.3 core, falls back to OpenGL ES 3.0, and otherwise returns null
// with one line saying why, so the app can run headless instead. Events become ds::Input: keys,
// fingers (in pixels), the mouse as the primary pointer, the screen size on resize, and
// releaseAll when focus goes. F11 toggles fullscreen.
//
// Screen coordinates are drawable pixels with the origin at the top-left corner, the same space
// Input and the canvas layout use.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/ui/canvas.hpp"

namespace ds {

class Input;

struct WindowOptions {
    std::string title = "Day Shift";
    int width = 1280;
    int height = 720;
    std::optional<Vec2> position;  // of the top-left corner on the desktop; none: centred
    bool fullscreen = false;
    // Ask for a drawable at the screen's full pixel density (2x on high-DPI screens); the UI and
    // text are laid out in drawable pixels, so they stay sharp.
    bool highDpi = true;
    bool resizable = true;
    bool vsync = true;
    // Frames are paced to this rate when the display does not pace them (no vsync, or a virtual
    // display that ignores it). 0 lets them run free (benchmarks).
    int maxFps = 60;
    // Skip the desktop GL request and go straight to GLES 3.0 (checks the fallback on desktops).
    bool forceGles = false;
};

// Called from pumpEvents, on the main thread.
struct WindowCallbacks {
    std::function<void()> focusLost;    // pause sound, flush the store
    std::function<void()> focusGained;
    std::function<void()> closing;      // the player closed the window; flush the store
    // Sees every pointer press and release first (mouse button or finger). True for a press
    // keeps that pointer from Input (an advert card over the game takes it); releases always
    // reach Input too, so nothing held there is left stuck.
    std::function<bool(Vec2 position, bool down)> capturePointer;
};

struct GraphicsInfo {
    bool gles = false;
    int version = 0;       // 33 for 3.3, 30 for ES 3.0, ... (what the driver gave)
    std::string renderer;  // "llvmpipe (LLVM 15.0.6, 256 bits)"
    std::string description() const;  // "OpenGL 4.5 (llvmpipe ...)"
};

// Empty when a display answers and a window can be opened on it, else the one line to show.
// Leaves nothing started: the game asks before it opens the player's saved settings.
std::string probeDisplay();

class Window {
public:
    // Null and a one-line reason in *error when there is no display or no usable GL context.
    static std::unique_ptr<Window> open(const WindowOptions& options = {}, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void setCallbacks(WindowCallbacks callbacks);

    // Hands every pending system event to input (and sets its screen size on the first call).
    // False once the player asked to quit; later calls stay false.
    bool pumpEvents(Input& input);
    // Shows the frame drawn since the last swap, then paces to maxFps.
    void swap();

    Vec2 size() const;            // drawable pixels
    Vec2 screenPosition() const;  // of the window's top-left corner on the desktop
    bool fullscreen() const;
    void setFullscreen(bool on);
    void setVsync(bool on);
    void setMaxFps(int fps);  // 0: none
    Vec2 windowSize() const;  // in window coordinates (the drawable is larger on high-DPI screens)
    const GraphicsInfo& graphics() const;

    // Writes the back buffer (the frame drawn since the last swap) to a PNG file. Empty on
    // success, else why not.
    std::string screenshot(const std::string& path) const;

    // Puts a left mouse button event at a drawable position into the system's event queue, where
    // pumpEvents finds it as if the player had clicked (tests on displays with no pointer).
    void pushMouseButton(Vec2 position, bool down);

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Where a window of a kept size and place opens on the desktop's screens (their usable
// rectangles, in desktop coordinates): a size larger than the screen is scaled down to fit it,
// keeping its shape; a place that would leave part of the window off that screen is moved onto
// it; a place on no screen at all is dropped (the window opens centred).
struct WindowPlacement {
    Vec2 size{1280, 720};
    std::optional<Vec2> position;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};
WindowPlacement fitWindowToScreens(WindowPlacement wanted, const std::vector<Rect>& screens);

// Reads a PNG file into 8-bit RGBA rows, top row first (tests and tools look at screenshots).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    Color at(int x, int y) const;  // 0..1 per channel; transparent black outside
};
// Empty result (width 0) and *error set when the file cannot be read.
Pixels readPng(const std::string& path, std::string* error = nullptr);

}  // namespace ds
