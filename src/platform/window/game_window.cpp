/*
 * Joins a Window, a Renderer and a World into one frame step: events in, world run, picture drawn,
 * picture shown. It also puts itself in front of the app's pointer callback, so that an advert
 * card gets each press before the app or Input does. The renderer tells where the card's close
 * mark is, both for that check and for the page's probe.
 */
#include "platform/window/game_window.hpp"

#include <algorithm>
#include <chrono>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/services/ads.hpp"
#include "platform/web/browser.hpp"
#include "platform/web/page_probe.hpp"

namespace ds {

namespace {
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::unique_ptr<GameWindow> GameWindow::open(World& world, Input& input, const WindowOptions& options, std::string* error,
                                             const RendererOptions& render) {
    std::unique_ptr<GameWindow> g(new GameWindow(world, input));
    // The window comes first because the renderer needs its GL context; as members they are
    // destroyed in the reverse order, the renderer while the context still lives.
    g->window_ = Window::open(options, error);
    if (!g->window_) return nullptr;
    RendererOptions drawing = render;
    // In a page the 3D keeps within the page's pixel budget while the interface takes the
    // screen's full density.
    if (drawing.scenePixelBudget == 0) drawing.scenePixelBudget = browser::scenePixelBudget();
    g->renderer_ = Renderer::create(g->window_->graphics().gles, drawing, error);
    if (!g->renderer_) return nullptr;
    input.setScreenSize(g->window_->size());
    // Installs the advert capture even if the app never sets callbacks of its own.
    g->setCallbacks({});
    browser::setAdvertCloseLocator([r = g->renderer_.get()] { return r->advertCloseButton(); });
    return g;
}

GameWindow::~GameWindow() { browser::setAdvertCloseLocator({}); }

void GameWindow::setCallbacks(WindowCallbacks callbacks) {
    user_ = std::move(callbacks);
    WindowCallbacks mine = user_;
    mine.capturePointer = [this](Vec2 pos, bool down) {
        if (captureForAdvert(pos, down)) return true;
        return user_.capturePointer && user_.capturePointer(pos, down);
    };
    window_->setCallbacks(std::move(mine));
}

bool GameWindow::captureForAdvert(Vec2 pos, bool down) {
    auto* ads = world_.system<AdServices>();
    if (!ads || !ads->card()) {
        // A press begun on a card that has since gone must not close the next one.
        pressOnClose_ = false;
        return false;
    }
    // Like a button: pressed and released on the close mark.
    const auto close = renderer_->advertCloseButton();
    const bool over = close && close->contains(pos);
    if (down) pressOnClose_ = over;
    else if (pressOnClose_ && over) {
        pressOnClose_ = false;
        ads->pressClose();
    }
    return true;
}

bool GameWindow::frame(std::optional<float> fixedDt) {
    if (!window_->pumpEvents(input_)) return false;
    const double t = now();
    float dt = fixedDt ? *fixedDt : lastFrame_ < 0 ? 1.f / 60.f : static_cast<float>(t - lastFrame_);
    lastFrame_ = t;
    // The clamp holds for fixedDt as well: 0.25 runs the world by 0.1.
    dt = std::clamp(dt, 0.f, kMaxFrameTime);
    world_.runFrame(dt);
    renderer_->draw(world_, window_->size());
    window_->swap();
    ++frames_;
    return true;
}

std::string GameWindow::screenshot(const std::string& path) {
    // Drawn afresh because the window's screenshot reads the back buffer, whose content is
    // undefined after a swap.
    renderer_->draw(world_, window_->size());
    std::string err = window_->screenshot(path);
    if (err.empty()) log::info("screenshot {}", path);
    return err;
}

}  // namespace ds
