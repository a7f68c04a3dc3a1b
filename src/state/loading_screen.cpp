/*
 * Two coroutines that lead into another scene: one polls an asynchronous load and shows its
 * progress through percentText, the other pauses before a plain load.
 */
#include "state/loading_screen.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.hpp"
#include "platform/core/world.hpp"

namespace loadscreen {

std::string percentText(float rawProgress, NumberFormat format, std::string_view suffix) {
    // NaN is caught first because clamp would let it through to lround; 0.45 gives 0.5, shown as
    // 50.
    float shown = std::isnan(rawProgress) ? 0.f : std::clamp(rawProgress / 0.9f, 0.f, 1.f);
    const long whole = std::lround(shown * 100.f);
    std::string number = format == NumberFormat::Two ? fmt::format("{:02}", whole) : fmt::format("{}", whole);
    return number + std::string(suffix);
}

ds::Routine percentage(Variant variant, ds::Handle<ds::Text> text, std::string scene) {
    if (variant.wait > 0) co_await ds::seconds(variant.wait);
    auto op = ds::World::current()->loadSceneAsync(scene);
    for (;;) {
        if (ds::Text* t = text.get()) t->setText(percentText(op->progress(), variant));
        // Tested after the write, so the last progress value is shown before the routine ends.
        if (op->done()) co_return;
        co_await ds::nextFrame();
    }
}

ds::Routine waitThenSwitch(ds::Handle<ds::Object> loadingPanel, std::string scene) {
    ds::World::current()->setTimeScale(1);
    if (ds::Object* panel = loadingPanel.get()) panel->setActive(true);
    co_await ds::seconds(kSwitchWait);
    // Set again because the time scale may have changed during the wait.
    ds::World::current()->setTimeScale(1);
    ds::AudioListener::setVolume(1);
    ds::World::current()->loadScene(scene);
}

}  // namespace loadscreen
