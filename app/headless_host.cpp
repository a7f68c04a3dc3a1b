/*
 * Carries out an automation script's actions on the running game and reports what the game did,
 * for both the windowless and the window host. Taps, touches, keys and focus changes become
 * injected input, and an action that decides its own outcome returns an empty string on success or
 * a sentence saying why it could not be done. A tap spans two calls: tap() injects the press and
 * keeps its point in tapUp_, and the host's next runFrame() injects the release. mark() sets the
 * moment from which screen views, opened addresses and advert shows are listed.
 */
#include "headless_host.hpp"

#include <fmt/format.h>

#include "ads/adds_calling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/camera.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/reachability.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/services/url_opener.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/window/game_window.hpp"

std::string HeadlessHost::press(ds::Object& target) {
    if (auto* es = ds::EventSystem::current()) return es->press(target);
    return AutomationHost::press(target);
}

void HeadlessHost::runFrame(ds::World& world) {
    AutomationHost::runFrame(world);
    releaseTap();
}

void HeadlessHost::releaseTap() {
    // With no tap pending this does nothing, so both hosts can call it after every frame.
    if (!tapUp_) return;
    input_.injectMouseButton(false, *tapUp_);
    tapUp_.reset();
}

std::string HeadlessHost::tap(ds::Object& target) {
    ds::Camera* cam = ds::Camera::main();
    if (!cam) return "no main camera to tap through";
    // Aim at the middle of what can be hit: the object's collider, else its origin.
    ds::Vec3 aim = target.transform().position();
    if (auto* c = target.getComponentInChildren<ds::Collider>(); c && c->inPhysics()) aim = c->bounds().center;
    const ds::Vec3 p = cam->worldToScreenPoint(aim);
    const ds::Vec2 screen = input_.screenSize();
    // Depth is tested before the screen bounds, because a point behind the camera can still
    // project to an x and y that lie on the screen.
    if (p.z <= 0) return target.path() + " is behind the main camera";
    // The far edges are exclusive: on a screen 1280 wide, x = 1279.5 passes and x = 1280 is
    // refused.
    if (p.x < 0 || p.y < 0 || p.x >= screen.x || p.y >= screen.y)
        return fmt::format("{} is off the screen (at {:.0f}, {:.0f})", target.path(), p.x, p.y);
    const ds::Vec2 at{p.x, p.y};
    input_.injectMouseMove(at);
    input_.injectMouseButton(true, at);
    tapUp_ = at;
    return "";
}

std::string HeadlessHost::touch(int id, ds::TouchPhase phase, float x, float y) {
    input_.injectTouch(id, phase, {x, y});
    return "";
}

std::string HeadlessHost::key(const std::string& name, bool down) {
    // A pad's buttons are named "Pad" + the button: PadA, PadStart, PadDPadUp.
    if (name.size() > 3 && name.starts_with("Pad")) {
        // "PadA" looks up "A". A name that matches no pad button falls through to the keyboard
        // lookup, which then words the error.
        if (auto b = ds::padButtonFromName(std::string_view(name).substr(3))) {
            input_.injectPadButton(*b, down);
            return "";
        }
    }
    auto k = ds::keyFromName(name);
    if (!k) return "no key named " + name;
    input_.injectKey(*k, down);
    return "";
}

std::string HeadlessHost::setOnline(bool online) {
    ds::Reachability::setOverride(online);
    return "";
}

std::string HeadlessHost::setFocus(bool focused) {
    if (!focused) {
        // Held input is let go before the callback runs, so no key or button stays down while the
        // focus is away.
        input_.releaseAll();
        if (onFocusLost) onFocusLost();
    } else if (onFocusGained) {
        onFocusGained();
    }
    return "";
}

std::string HeadlessHost::setAdFill(const std::string& network, bool ready) {
    ds::AdServices* ads = ds::AdServices::current();
    if (!ads) return "no advert networks in this build";
    return ads->setFill(network, ready);
}

std::optional<float> HeadlessHost::listenerVolume() const { return ds::AudioListener::volume(); }

int HeadlessHost::getInt(std::string_view key, int def) const { return store_.getInt(key, def); }
float HeadlessHost::getFloat(std::string_view key, float def) const { return store_.getFloat(key, def); }
bool HeadlessHost::hasKey(std::string_view key) const { return store_.hasKey(key); }
void HeadlessHost::setInt(std::string_view key, int value) { store_.setInt(key, value); }
void HeadlessHost::setFloat(std::string_view key, float value) { store_.setFloat(key, value); }
void HeadlessHost::deleteKey(std::string_view key) { store_.deleteKey(key); }

void HeadlessHost::mark() {
    if (auto* a = ds::Analytics::current()) a->mark();
    if (auto* ads = ds::AdServices::current()) ads->mark();
    if (auto* audio = ds::AudioSystem::current()) audio->mark();
    ds::UrlOpener::mark();
    AddsCalling::mark();
}

std::vector<std::string> HeadlessHost::screenViews() const {
    auto* a = ds::Analytics::current();
    // Without analytics the list is empty, just as when no view was recorded.
    return a ? a->viewsSinceMark() : std::vector<std::string>{};
}

std::map<std::string, int, std::less<>> HeadlessHost::adCalls() const { return AddsCalling::calls(); }

std::vector<std::string> HeadlessHost::openedAddresses() const { return ds::UrlOpener::openedSinceMark(); }

std::vector<std::string> HeadlessHost::adShows() const {
    std::vector<std::string> out;
    if (auto* ads = ds::AdServices::current())
        for (const auto& s : ads->showsSinceMark()) out.push_back(std::string(ds::adNetworkName(s.network)) + " " + s.kind);
    return out;
}

std::string HeadlessHost::adCard() const {
    auto* ads = ds::AdServices::current();
    // An empty result covers both no advert services and no card showing; closeAdCard() tells the
    // two apart.
    if (!ads || !ads->card()) return {};
    return std::string(ds::adNetworkName(ads->card()->network)) + " " + ads->card()->kind;
}

std::string HeadlessHost::closeAdCard() {
    auto* ads = ds::AdServices::current();
    if (!ads) return "no advert networks in this build";
    if (!ads->card()) return "no advert card is up";
    if (!ads->card()->closable()) return fmt::format("the advert card is still counting down ({:.1f} s left)", ads->card()->countdown);
    ads->pressClose();
    return {};
}

// Replaces the base class's frame instead of extending it: the window runs the frame, so the world
// passed in is not used, and the pending tap has to be released here as well.
void WindowHost::runFrame(ds::World&) {
    window_.frame(ds::kAutomationFrameTime);
    releaseTap();
}

std::string WindowHost::screenshot(const std::string& path) { return window_.screenshot(path); }
