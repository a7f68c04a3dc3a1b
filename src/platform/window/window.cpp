/*
 * Gives the game its window: starts SDL's video on a display that answers, fits the wanted size to
 * the screens, and keeps the first OpenGL context that is good enough, desktop before GLES. From
 * then on each frame calls pumpEvents, which turns SDL's events into Input calls, and swap, which
 * shows the picture and paces it. Positions handed to Input and to the capture callback are
 * drawable pixels, while SDL's mouse speaks window coordinates; pointScale converts between the
 * two. Window::Impl owns the SDL handles and releases them, so an open that fails halfway cleans
 * up by dropping it.
 */
#include "platform/window/window.hpp"

// epoxy before SDL so that nothing pulls in the system GL header first.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/services/screen_sleep.hpp"

namespace ds {

// The version is held as major times ten plus minor: 33 prints as 3.3.
std::string GraphicsInfo::description() const {
    return fmt::format("OpenGL{} {}.{} ({})", gles ? " ES" : "", version / 10, version % 10, renderer);
}

namespace {


// Goes by scancode, the key's place on the keyboard, not its letter: W, A, S and D keep their
// shape on other layouts. A key with no match gives nullopt, and pumpEvents drops it.
std::optional<Key> keyOf(const SDL_Keysym& k) {
    switch (k.scancode) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's back key
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_Q: return Key::Q;
        case SDL_SCANCODE_E: return Key::E;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_W: return Key::W;
        case SDL_SCANCODE_A: return Key::A;
        case SDL_SCANCODE_S: return Key::S;
        case SDL_SCANCODE_D: return Key::D;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_F11: return Key::F11;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_C: return Key::C;
        case SDL_SCANCODE_F: return Key::F;
        case SDL_SCANCODE_G: return Key::G;
        case SDL_SCANCODE_H: return Key::H;
        case SDL_SCANCODE_I: return Key::I;
        case SDL_SCANCODE_P: return Key::P;
        case SDL_SCANCODE_R: return Key::R;
        case SDL_SCANCODE_X: return Key::X;
        case SDL_SCANCODE_Y: return Key::Y;
        case SDL_SCANCODE_N: return Key::N;
        case SDL_SCANCODE_O: return Key::O;
        default: return std::nullopt;
    }
}

std::optional<PadButton> padButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
        default: return std::nullopt;
    }
}

// SDL's axes run -32768..32767 with y pointing down; ours run -1..1 with y up.
std::optional<std::pair<PadAxis, float>> padAxisOf(Uint8 a, Sint16 raw) {
    // The negative side has one step more than the positive: -32768 / 32767 is just under -1, so
    // it is cut to -1.
    const float v = std::max(-1.f, static_cast<float>(raw) / 32767.f);
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return std::pair{PadAxis::LeftX, v};
        // A stick pushed fully up reads about -32767, so v is -1 and the game gets +1.
        case SDL_CONTROLLER_AXIS_LEFTY: return std::pair{PadAxis::LeftY, -v};
        case SDL_CONTROLLER_AXIS_RIGHTX: return std::pair{PadAxis::RightX, v};
        case SDL_CONTROLLER_AXIS_RIGHTY: return std::pair{PadAxis::RightY, -v};
        // A trigger rests at 0 and has no negative half; the floor keeps a stray negative reading
        // from passing as a pull.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return std::pair{PadAxis::LeftTrigger, std::max(0.f, v)};
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return std::pair{PadAxis::RightTrigger, std::max(0.f, v)};
        default: return std::nullopt;
    }
}

// SDL_GetHint also looks at the environment variable of the same name, so the hint can be set from
// outside. Only exactly "1" or "true" count as on; an unset hint is off.
bool hintOn(const char* name) {
    const char* v = SDL_GetHint(name);
    return v && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

}  // namespace

struct Window::Impl {
    WindowOptions options;
    WindowCallbacks callbacks;
    GraphicsInfo info;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
    bool padsStarted = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads;  // plugged in now, by instance id
    bool quit = false;
    bool focused = true;
    // False until the first pumpEvents, which forces that call to send the size even if nothing
    // has changed.
    bool sizeSent = false;
    Vec2 sentSize{0};              // the drawable size Input was last given
    // Filled by setFullscreen on the way in; a width of 0 means there is nothing to go back to.
    SDL_Rect windowed{0, 0, 0, 0};  // the window before it went fullscreen
    bool coverScreen = false;       // fullscreen as a borderless window over the screen
    bool mouseAsTouch = false;  // SDL_MOUSE_TOUCH_EVENTS=1: clicks arrive as touches instead
    bool cursorLocked = false;  // what SDL was last told
    Vec2 pointScale{1};          // drawable pixels per window coordinate (high-DPI screens)
    // SDL's touch and finger pair to the small id Input knows. An entry lives from finger down to
    // finger up, or until focus is lost.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;
    // When the next frame is due; the zero value means no schedule yet, and swap starts one.
    std::chrono::steady_clock::time_point nextFrame{};

    // Takes down just what was started, so it also serves an Impl that open gave up on. Order
    // matters: the controllers close before their subsystem stops, the context goes before its
    // window, and video goes last.
    ~Impl() {
        for (auto& [id, c] : pads) SDL_GameControllerClose(c);
        if (padsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Vec2 drawable() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        return Vec2(static_cast<float>(w), static_cast<float>(h));
    }
    // A window 1280 wide with a drawable of 2560 gives a scale of 2, so a click at 100 lands on
    // pixel 200. With no area, as a window may have for a moment, the scale falls back to 1 rather
    // than dividing by zero.
    void updateScale() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const Vec2 d = drawable();
        pointScale = (w > 0 && h > 0) ? d / Vec2(static_cast<float>(w), static_cast<float>(h)) : Vec2(1);
    }

    // Fingers get small ids that are reused once lifted, as on phones.
    int fingerId(SDL_TouchID t, SDL_FingerID f, bool create) {
        auto it = fingers.find({t, f});
        if (it != fingers.end()) return it->second;
        // Only a finger going down may create an id. Movement or lifting of an unknown finger gets
        // -1, which pumpEvents skips.
        if (!create) return -1;
        // Takes the lowest free id: with 0 and 2 in use, the new finger becomes 1.
        int id = 0;
        while (std::any_of(fingers.begin(), fingers.end(), [&](const auto& kv) { return kv.second == id; })) ++id;
        fingers[{t, f}] = id;
        return id;
    }

    // True when the press is taken before Input sees it.
    bool captured(Vec2 pos, bool down) {
        if (!callbacks.capturePointer) return false;
        // The callback hears of releases too, since it may need one to finish its own press, but a
        // release never counts as taken. Input therefore still gets it, and no button stays held
        // down there.
        const bool took = callbacks.capturePointer(pos, down);
        return down && took;
    }

    // Several events can report the same loss, so the focused flag lets only the first through.
    // Input is released before the callback runs, and the finger table is emptied, so a finger
    // still on the glass stays unknown until it goes down again.
    void loseFocus(Input& input) {
        if (!focused) return;
        focused = false;
        input.releaseAll();
        fingers.clear();
        if (callbacks.focusLost) callbacks.focusLost();
    }
    // Tells the app only after a loss it was told about; a gain while already focused does
    // nothing.
    void gainFocus() {
        if (focused) return;
        focused = true;
        if (callbacks.focusGained) callbacks.focusGained();
    }

    // One attempt at a window with a context of the given kind. SDL reads these attributes when it
    // creates the window, so each attempt makes its own window instead of reusing the last. On
    // success window, context and info are filled; on failure both handles are null again and why
    // says what went wrong.
    bool tryContext(bool gles, std::string& why) {
        // Clears what the previous attempt asked for, so the GLES try does not inherit desktop
        // settings.
        SDL_GL_ResetAttributes();
        if (gles) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        } else {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

        Uint32 flags = SDL_WINDOW_OPENGL;
        if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
#endif
        // A size or place kept from a larger or another screen would open the window partly out of
        // sight, its buttons out of the mouse's reach: fit it to the screens there are now.
        std::vector<Rect> screens;
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect b;
            // The usable bounds leave out the system's bars and docks; the full bounds stand in
            // when SDL cannot tell them. A display that gives neither is left out of the list.
            if (SDL_GetDisplayUsableBounds(d, &b) == 0 || SDL_GetDisplayBounds(d, &b) == 0)
                screens.push_back({Vec2(float(b.x), float(b.y)), Vec2(float(b.w), float(b.h))});
        }
        const WindowPlacement wanted{Vec2(float(options.width), float(options.height)), options.position};
        const WindowPlacement fit = fitWindowToScreens(wanted, screens);
        if (!(fit == wanted))
            log::info("window: the kept {}x{} window is fitted to the screen: {}x{}{}", options.width, options.height,
                      int(fit.size.x), int(fit.size.y), fit.position ? "" : ", centred");
        const int x = fit.position ? static_cast<int>(fit.position->x) : SDL_WINDOWPOS_CENTERED;
        const int y = fit.position ? static_cast<int>(fit.position->y) : SDL_WINDOWPOS_CENTERED;
        window = SDL_CreateWindow(options.title.c_str(), x, y, int(fit.size.x), int(fit.size.y), flags);
        if (!window) {
            why = SDL_GetError();
            return false;
        }
        context = SDL_GL_CreateContext(window);
        // The context must be current before the version and renderer queries below, which ask
        // whichever context is current.
        if (context && SDL_GL_MakeCurrent(window, context) == 0) {
#ifdef __EMSCRIPTEN__
            const bool desktop = false;  // WebGL 2, which is GLES 3.0
            const int version = 30;
#else
            const bool desktop = epoxy_is_desktop_gl();
            const int version = epoxy_gl_version();
#endif
            // Getting a context does not prove it is the kind asked for. A desktop attempt needs
            // desktop GL of at least 3.3, a GLES attempt needs GLES of at least 3.0; a desktop
            // context of 3.1, say, is turned down here and named in why.
            if (desktop == !gles && version >= (gles ? 30 : 33)) {
                info.gles = gles;
                info.version = version;
                const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                info.renderer = r ? r : "unknown renderer";
                return true;
            }
            why = fmt::format("the driver gave OpenGL{} {}.{}", desktop ? "" : " ES", version / 10, version % 10);
        } else {
            why = SDL_GetError();
        }
        // The context goes before the window it was made for. Both pointers are cleared so that
        // the next attempt starts fresh, Impl's destructor frees nothing twice, and open can tell
        // failure by a null window.
        if (context) SDL_GL_DeleteContext(context);
        context = nullptr;
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
};

namespace {

// Names the display for the error line, DISPLAY before WAYLAND_DISPLAY. A variable set to nothing
// counts as not set, here and in startVideo.
std::string displayNamed() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return x && *x ? fmt::format("DISPLAY={}", x) : wl && *wl ? fmt::format("WAYLAND_DISPLAY={}", wl) : "no DISPLAY";
}

// Starts SDL's video on a display that answers; empty when it did, else the line to show (SDL's
// own words go to the debug log).
std::string startVideo() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = asked && *asked;
    if (!chosen) {
        // With only one kind of display named, SDL tries only that one: an X server that does not
        // answer would otherwise send it on through Wayland, whose client library prints its own
        // complaint about XDG_RUNTIME_DIR, and on to the off-screen driver.
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        const bool hasX = x && *x, hasWl = wl && *wl;
        // With both named, or neither, no hint is set and SDL chooses in its own order.
        if (hasX != hasWl) SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX ? "x11" : "wayland");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::debug("window: SDL's video did not start: {}", SDL_GetError());
        return fmt::format("window: no display answered ({}); use --headless to play without a window", displayNamed());
    }
    // When DISPLAY names a server that does not answer, SDL may still take its off-screen driver
    // and the game would run unseen. Those drivers are only for whoever asks for them by name.
    if (const char* drv = SDL_GetCurrentVideoDriver(); drv && (std::string_view(drv) == "offscreen" || std::string_view(drv) == "dummy")) {
        // SDL_VIDEODRIVER may hold a list such as "x11,dummy", so the driver's name is searched
        // for within it instead of compared with the whole.
        if (!chosen || std::string_view(asked).find(drv) == std::string_view::npos) {
            // Undoes the start, so a caller that gets an error line has nothing to stop.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return fmt::format("window: no display answered ({}); SDL offered only its {} driver, which shows nothing "
                               "(use --headless, or set SDL_VIDEODRIVER={} to draw off-screen on purpose)",
                               displayNamed(), drv, drv);
        }
    }
    return {};
}

}  // namespace

// A trial start and stop, giving the same line open would fail with. SDL counts the starts of a
// subsystem, so stopping this one does not take the video away from a window already open.
std::string probeDisplay() {
    std::string why = startVideo();
    if (why.empty()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return why;
}

// Shrinks a window to its screen, keeping its proportions and never enlarging it, then moves it
// fully into view. With a screen of 1000x800 at the origin, a window of 2000x1000 at (300, 400)
// gets k = min(1, 0.5, 0.8) = 0.5, so it becomes 1000x500, and its corner is pulled to (0, 300).
// With no screens known, the wish comes back unchanged.
WindowPlacement fitWindowToScreens(WindowPlacement wanted, const std::vector<Rect>& screens) {
    if (screens.empty()) return wanted;
    // The screen the window's corner is on, else the first.
    const Rect* on = nullptr;
    if (wanted.position)
        for (const Rect& r : screens)
            if (!on && r.contains(*wanted.position)) on = &r;
    const Rect& screen = on ? *on : screens.front();
    WindowPlacement out = wanted;
    // The floor of 1 under each divisor keeps a zero size from dividing by zero; the next line
    // likewise keeps the result at least 1 by 1.
    const float k = std::min({1.f, screen.size.x / std::max(wanted.size.x, 1.f), screen.size.y / std::max(wanted.size.y, 1.f)});
    out.size = glm::max(glm::floor(wanted.size * k), Vec2(1));
    // The corner is on no screen, or no place was asked for: drop the place, and tryContext
    // centres the window.
    if (!on) {
        out.position.reset();
    } else {
        // The size has already been cut to the screen, which keeps the upper limit from falling
        // below the lower one.
        out.position = glm::clamp(*wanted.position, screen.min, screen.max() - out.size);
    }
    return out;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Window> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // Checked before SDL is touched, so a bad size costs no start and stop of the video.
    if (options.width <= 0 || options.height <= 0)
        return fail(fmt::format("window: size {}x{} is not positive", options.width, options.height));

    auto impl = std::make_unique<Impl>();
    // Impl keeps its own copy because setVsync and setMaxFps change it later, and the web build
    // overrides parts of it below.
    impl->options = options;
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas (the whole viewport); the window follows it at the screen's density.
    impl->options.resizable = true;
    impl->options.highDpi = true;
    impl->options.fullscreen = false;
    impl->options.position.reset();
#endif
    if (std::string why = startVideo(); !why.empty()) return fail(why);
    // Set only after startVideo succeeded: the destructor then stops the video exactly when this
    // open started it, on the failure returns below as well.
    impl->videoStarted = true;

    // Desktop GL first, then GLES. Antialiasing is the renderer's business (its own buffers).
    std::string firstWhy, why;
    for (bool gles : {false, true}) {
        if (!gles && options.forceGles) continue;
        if (impl->tryContext(gles, why)) break;
        // Keeps the first reason, so that a failed GLES attempt does not hide why desktop GL was
        // turned down.
        if (firstWhy.empty()) firstWhy = why;
    }
    // A failed tryContext leaves the window null, so this one test covers all attempts.
    if (!impl->window)
        return fail(fmt::format("window: no OpenGL 3.3 core or OpenGL ES 3.0 context on this display ({})",
                                firstWhy.empty() ? why : firstWhy));

    // The swap interval belongs to the current context, so this waits until one exists. A refusal
    // is no failure: the window still opens, and swap paces the frames when maxFps is set.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync && options.maxFps > 0)
        log::debug("window: vsync refused ({}); pacing frames to {} fps", SDL_GetError(), options.maxFps);
    applySleepTimeout();  // the game's never-sleep wish, if it came before the window
    // Game controllers arrive (and leave) as events, also the ones plugged in before the start.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) impl->padsStarted = true;
    else log::debug("window: no game controllers ({})", SDL_GetError());
    impl->mouseAsTouch = hintOn(SDL_HINT_MOUSE_TOUCH_EVENTS);
    impl->updateScale();
    auto window = std::unique_ptr<Window>(new Window(std::move(impl)));
#ifndef __EMSCRIPTEN__
    // Done once the window exists, so that setFullscreen can note its normal size and place for
    // the way back.
    if (options.fullscreen) window->setFullscreen(true);
#endif
    const Vec2 d = window->impl_->drawable();
    log::info("window: {}x{}, {}", static_cast<int>(d.x), static_cast<int>(d.y), window->impl_->info.description());
    return window;
}

// Replaces the whole set; a callback left empty is simply not called.
void Window::setCallbacks(WindowCallbacks callbacks) { impl_->callbacks = std::move(callbacks); }

// Empties SDL's queue into Input once a frame. Returns false from the moment a quit arrives and on
// every later call, as quit is never taken back; events queued behind the quit are still handled.
bool Window::pumpEvents(Input& input) {
    Impl& m = *impl_;
    // Sent whenever the drawable changed, whether or not the system said so (going fullscreen
    // and back under some window managers sends no size event).
    if (!m.sizeSent || m.drawable() != m.sentSize) {
        m.updateScale();
        m.sentSize = m.drawable();
        input.setScreenSize(m.sentSize);
        m.sizeSent = true;
    }
    // A touch screen, or clicks that stand in for one, makes this a touch device.
    input.setTouchDevice(m.mouseAsTouch || SDL_GetNumTouchDevices() > 0);
    // Input holds the wish and SDL is told only when it changes. A lock asked for during a frame
    // thus takes effect at the next pump.
    if (input.cursorLocked() != m.cursorLocked) {
        m.cursorLocked = input.cursorLocked();
        SDL_SetRelativeMouseMode(m.cursorLocked ? SDL_TRUE : SDL_FALSE);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The callback runs for the first quit only, even if more follow.
                if (!m.quit && m.callbacks.closing) m.callbacks.closing();
                m.quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND: m.loseFocus(input); break;
            case SDL_APP_DIDENTERFOREGROUND: m.gainFocus(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        m.updateScale();
                        // Noted as sent, so the check at the top of the next pump does not send
                        // the same size again.
                        m.sentSize = m.drawable();
                        input.setScreenSize(m.sentSize);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: m.loseFocus(input); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: m.gainFocus(); break;
#ifdef __EMSCRIPTEN__
                    // The page hidden (tab switched, screen locked) is the browser's way of
                    // sending the game to the background.
                    case SDL_WINDOWEVENT_HIDDEN: m.loseFocus(input); break;
                    case SDL_WINDOWEVENT_SHOWN: m.gainFocus(); break;
#endif
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key makes the system send further key-downs; Input sees only the real
                // press and release.
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                // The window switches by itself, and the key still goes on to Input below.
                if (down && e.key.keysym.scancode == SDL_SCANCODE_F11) setFullscreen(!fullscreen());
                if (auto k = keyOf(e.key.keysym)) input.injectKey(*k, down);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    // The added event carries a device index, which can shift as controllers come
                    // and go; the removed event carries the instance id. The table is therefore
                    // keyed by the instance id.
                    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                    // The same controller can be announced twice. SDL counts opens, so this close
                    // gives back only the extra one, and the entry in the table keeps its own.
                    if (m.pads.count(id)) SDL_GameControllerClose(c);
                    else {
                        m.pads[id] = c;
                        const char* name = SDL_GameControllerName(c);
                        log::info("game controller connected: {}", name ? name : "unnamed");
                    }
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (auto it = m.pads.find(e.cdevice.which); it != m.pads.end()) {
                    SDL_GameControllerClose(it->second);
                    m.pads.erase(it);
                    log::info("game controller disconnected");
                    // What it held is let go, so the warden does not walk on by himself.
                    for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) input.injectPadButton(static_cast<PadButton>(b), false);
                    for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a) input.injectPadAxis(static_cast<PadAxis>(a), 0);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // No controller id goes along: all connected controllers play as one.
                if (auto b = padButtonOf(e.cbutton.button)) input.injectPadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (auto a = padAxisOf(e.caxis.axis, e.caxis.value)) input.injectPadAxis(a->first, a->second);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || m.mouseAsTouch) break;
                // A locked cursor has no useful position, only movement, so Input gets the step,
                // scaled to drawable pixels like a position would be.
                if (m.cursorLocked) {
                    input.injectMouseDelta(Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)) * m.pointScale);
                    break;
                }
                input.injectMouseMove(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * m.pointScale);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Touches come as fingers; SDL's copies of them as mouse clicks would press twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || m.mouseAsTouch) break;
                // The middle button goes straight to Input and is never offered to the capture
                // callback.
                if (e.button.button == SDL_BUTTON_MIDDLE) {
                    input.injectMiddleButton(e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                }
                if (e.button.button != SDL_BUTTON_LEFT) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                const Vec2 pos = Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * m.pointScale;
                if (m.captured(pos, down)) break;
                input.injectMouseButton(down, pos);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives fingers as fractions of the window, so they are multiplied by the
                // drawable size, not by pointScale: (0.5, 0.25) on 1280x720 is pixel (640, 180).
                const Vec2 pos = Vec2(e.tfinger.x, e.tfinger.y) * m.drawable();
                // A taken press leaves before it gets an id, so the rest of that finger's movement
                // is unknown and skipped.
                if (e.type == SDL_FINGERDOWN && m.captured(pos, true)) break;
                // Called for its effect alone: the callback may be waiting for this release, and
                // the result is always false for one.
                if (e.type == SDL_FINGERUP) m.captured(pos, false);
                // -1: a finger that went down before focus came back, or that the card took.
                const int id = m.fingerId(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;
                if (e.type == SDL_FINGERDOWN) input.injectTouch(id, TouchPhase::Began, pos);
                else if (e.type == SDL_FINGERMOTION) input.injectTouch(id, TouchPhase::Moved, pos);
                else {
                    input.injectTouch(id, TouchPhase::Ended, pos);
                    // Erased after the Ended call, which still needs the id; from here the next
                    // finger may have it.
                    m.fingers.erase({e.tfinger.touchId, e.tfinger.fingerId});
                }
                break;
            }
            default: break;
        }
    }
    return !m.quit;
}

// Shows the frame, then sleeps until the next is due. At 50 fps the period is 20 ms. With a frame
// due at 100 ms, arriving at 90 sleeps until 100; arriving at 110 goes on at once and the next is
// due at 120, so small delays are made up.
void Window::swap() {
    Impl& m = *impl_;
    SDL_GL_SwapWindow(m.window);
    if (m.options.maxFps <= 0) return;
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / m.options.maxFps));
    const auto now = clock::now();
    // More than a whole period late, or no schedule yet: start again from now. Arriving at 130 in
    // the example above makes the next frame due at 150; without this, a long stall would be
    // followed by a burst of unpaced frames.
    if (m.nextFrame.time_since_epoch().count() == 0 || now > m.nextFrame + period) m.nextFrame = now;  // fell behind
    else if (now < m.nextFrame) std::this_thread::sleep_until(m.nextFrame);
    m.nextFrame += period;
}

// In drawable pixels, the unit of the renderer and Input; windowSize gives window coordinates,
// which are fewer on a high-density screen.
Vec2 Window::size() const { return impl_->drawable(); }

Vec2 Window::screenPosition() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->window, &x, &y);
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

// Two ways of being fullscreen: the borderless window sets coverScreen, while the browser's
// fullscreen shows in SDL's own flags.
bool Window::fullscreen() const { return impl_->coverScreen || (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::setFullscreen(bool on) {
    Impl& m = *impl_;
    // Not just a shortcut: a second "on" would record the screen-sized window as the one to go
    // back to.
    if (on == fullscreen()) return;
#ifdef __EMSCRIPTEN__
    // The browser's own fullscreen.
    if (SDL_SetWindowFullscreen(m.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::warn("window: fullscreen {} refused: {}", on ? "on" : "off", SDL_GetError());
#else
    // A borderless window over the whole screen: the system's fullscreen request needs a window
    // manager to honour it (without one the window kept its size and showed a corner of a
    // screen-sized frame). Leaving it comes back to the window the player had, size and place.
    if (on) {
        SDL_GetWindowSize(m.window, &m.windowed.w, &m.windowed.h);
        SDL_GetWindowPosition(m.window, &m.windowed.x, &m.windowed.y);
        SDL_Rect b;
        // The screen the window is on now, or the first when SDL cannot tell (a negative index).
        // On failure the window has not been touched yet and coverScreen stays false.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(m.window)), &b) != 0) {
            log::warn("window: fullscreen refused: {}", SDL_GetError());
            return;
        }
        SDL_SetWindowBordered(m.window, SDL_FALSE);
        SDL_SetWindowPosition(m.window, b.x, b.y);
        SDL_SetWindowSize(m.window, b.w, b.h);
        SDL_RaiseWindow(m.window);
    } else {
        SDL_SetWindowBordered(m.window, SDL_TRUE);
        if (m.windowed.w > 0) {
            SDL_SetWindowSize(m.window, m.windowed.w, m.windowed.h);
            SDL_SetWindowPosition(m.window, m.windowed.x, m.windowed.y);
        }
    }
    m.coverScreen = on;
#endif
    // Mouse positions need the new ratio at once; Input learns the new size in pumpEvents.
    m.updateScale();
}

void Window::setVsync(bool on) {
    // Kept as asked even when the driver refuses, which is only logged.
    impl_->options.vsync = on;
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) log::debug("window: vsync {} refused ({})", on ? "on" : "off", SDL_GetError());
}

void Window::setMaxFps(int fps) {
    // Zero or less means no limit. Clearing the schedule makes the next swap start a new one, so a
    // due time set under the old rate does not linger.
    impl_->options.maxFps = std::max(0, fps);
    impl_->nextFrame = {};
}

Vec2 Window::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

const GraphicsInfo& Window::graphics() const { return impl_->info; }

// Reads the back buffer, so the frame must be drawn and not yet swapped. Returns an empty string
// on success, else the line to show.
std::string Window::screenshot(const std::string& path) const {
    const Vec2 d = impl_->drawable();
    const int w = static_cast<int>(d.x), h = static_cast<int>(d.y);
    if (w <= 0 || h <= 0) return "screenshot: the window has no area";
    // Widened before multiplying, so the byte count is not worked out in int.
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
    // GL keeps errors until they are asked for; emptying them first means the check after the read
    // speaks of this read only.
    while (glGetError() != GL_NO_ERROR) {}
    // The read binding may still be one of the renderer's own buffers; 0 is the window's. It stays
    // bound to 0 afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows packed with no padding, which the row arithmetic below counts on. With an alignment of
    // 8, a row of 3 pixels would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    if (GLenum err = glGetError(); err != GL_NO_ERROR) return fmt::format("screenshot: reading the frame failed (GL error 0x{:x})", err);
    // GL's rows run bottom-up; PNG's top-down. The window has no use for alpha.
    std::vector<unsigned char> out(px.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // With three rows, output row 0 is GL's row 2, row 1 stays, and row 2 is GL's row 0.
    for (int y = 0; y < h; ++y) std::copy_n(&px[(h - 1 - y) * row], row, &out[y * row]);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // The error code only keeps this from throwing; a folder that could not be made shows up as a
    // failed write just below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (!stbi_write_png(path.c_str(), w, h, 4, out.data(), static_cast<int>(row)))
        return fmt::format("screenshot: cannot write {}", path);
    return "";
}

// Queues a left click as if the mouse had made it; it takes effect at the next pumpEvents and
// passes through the capture callback there. The position is in drawable pixels.
void Window::pushMouseButton(Vec2 position, bool down) {
    // Divided because pumpEvents multiplies it back. SDL holds whole window coordinates, so at a
    // scale of 2 pixel 301 becomes 150.5, is rounded to 151, and arrives as 302.
    const Vec2 p = position / impl_->pointScale;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(impl_->window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(std::lround(p.x));
    e.button.y = static_cast<Sint32>(std::lround(p.y));
    SDL_PushEvent(&e);
}

// Outside the picture gives transparent black instead of reading past the buffer. In a picture 10
// wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
Color Pixels::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

Pixels readPng(const std::string& path, std::string* error) {
    Pixels out;
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, which the size below
    // relies on; n receives the file's own count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        // The caller gets a Pixels with nothing filled in, so failure shows in its empty data even
        // when no error string was passed.
        if (error) *error = fmt::format("{}: {}", path, stbi_failure_reason());
        return out;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    // The buffer belongs to stb and needs stb's own release; rgba holds a copy by now.
    stbi_image_free(data);
    return out;
}

}  // namespace ds
