#pragma once
// The window build's frame loop: a Window, the Renderer drawing into it, and a World.
//
//   std::string err;
//   auto gw = ds::GameWindow::open(world, input, {}, &err);
//   if (!gw) { ds::log::error("{}", err); /* run headless */ }
//   while (gw->frame()) {}
//
// One frame: the window's events go to Input, world.runFrame(dt) runs the whole frame (its
// endOfFrame included), the world is drawn, and the frame is shown. While an advert card is up,
// it takes every press and its close button closes it.
#include <memory>
#include <optional>
#include <string>

#include "platform/render/renderer.hpp"
#include "platform/window/window.hpp"

namespace ds {

class World;
class Input;

class GameWindow {
public:
    static constexpr float kMaxFrameTime = 0.1f;  // a longer stall counts as this much

    // Null and a one-line *error when no window (or no renderer) can be made: the app runs
    // headless then.
    static std::unique_ptr<GameWindow> open(World& world, Input& input, const WindowOptions& options = {},
                                            std::string* error = nullptr, const RendererOptions& render = {});
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    void setCallbacks(WindowCallbacks callbacks);

    // Runs one frame. dt is the real time since the previous frame (1/60 s for the first, at most
    // kMaxFrameTime), or fixedDt when given (scripts, repeatable runs). False, with no frame run,
    // once the player has quit.
    bool frame(std::optional<float> fixedDt = std::nullopt);

    // Draws the world as it is now and writes that frame to a PNG. Empty on success.
    std::string screenshot(const std::string& path);

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    std::uint64_t framesShown() const { return frames_; }

private:
    GameWindow(World& world, Input& input) : world_(world), input_(input) {}
    bool captureForAdvert(Vec2 pos, bool down);

    World& world_;
    Input& input_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    WindowCallbacks user_;
    double lastFrame_ = -1;
    bool pressOnClose_ = false;
    std::uint64_t frames_ = 0;
};

}  // namespace ds
