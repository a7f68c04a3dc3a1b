/*
 * Keeps the display choices as separate integer entries in the current world's store and passes
 * changes on to one registered callback. A panel button loads the stored choices, edits them, then
 * applies them, which writes first and calls the callback second; finally the panel reads the
 * store again to update its texts. With no world or store, loading gives the defaults and writing
 * does nothing, though the callback still runs.
 */
#include "platform/services/display_settings.hpp"

#include <algorithm>
#include <string>

#include "platform/core/log.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/text.hpp"

namespace ds {
namespace {

// Shared by the whole program and not tied to a world, so whatever the callback captures must
// outlive it or be detached by setting an empty function.
std::function<void(const DisplayPrefs&)> gApplier;

std::string key(const char* name) { return platformKey("display", name); }

bool haveStore() {
    World* w = World::current();
    return w && w->system<StoreSystem>();
}

void write(const DisplayPrefs& p) {
    if (!haveStore()) return;
    Prefs::setInt(key("fullscreen"), p.fullscreen ? 1 : 0);
    Prefs::setInt(key("width"), p.width);
    Prefs::setInt(key("height"), p.height);
    // Without a position, the stored x and y stay as they were. Fractions are cut off: 10.7 is
    // stored as 10.
    if (p.position) {
        Prefs::setInt(key("x"), static_cast<int>(p.position->x));
        Prefs::setInt(key("y"), static_cast<int>(p.position->y));
    }
    Prefs::setInt(key("highDpi"), p.highDpi ? 1 : 0);
    Prefs::setInt(key("vsync"), p.vsync ? 1 : 0);
    Prefs::setInt(key("frameCap"), p.frameCap);
}

std::string onOff(bool on) { return Localization::text(on ? "On" : "Off"); }

}  // namespace

DisplayPrefs DisplaySettings::load() {
    DisplayPrefs p;
    if (!haveStore()) return p;
    p.fullscreen = Prefs::getInt(key("fullscreen"), 0) == 1;
    // A size from another screen may not fit this one: below 320 x 240 (or absurd) is ignored.
    const int w = Prefs::getInt(key("width"), p.width), h = Prefs::getInt(key("height"), p.height);
    // Width and height are taken together or not at all: a stored 300 x 900 fails on width, and
    // both stay at 1280 x 720.
    if (w >= 320 && h >= 240 && w <= 16384 && h <= 16384) p.width = w, p.height = h;
    // One coordinate alone is no place, so both keys must exist; otherwise the position stays
    // unset.
    if (Prefs::hasKey(key("x")) && Prefs::hasKey(key("y")))
        p.position = Vec2(static_cast<float>(Prefs::getInt(key("x"))), static_cast<float>(Prefs::getInt(key("y"))));
    p.highDpi = Prefs::getInt(key("highDpi"), 1) != 0;
    p.vsync = Prefs::getInt(key("vsync"), 1) != 0;
    const int cap = Prefs::getInt(key("frameCap"), 60);
    // Only a listed cap is accepted; a stored 45 leaves the default 60.
    if (std::find(std::begin(kFrameCaps), std::end(kFrameCaps), cap) != std::end(kFrameCaps)) p.frameCap = cap;
    return p;
}

void DisplaySettings::apply(const DisplayPrefs& prefs) {
    write(prefs);
    if (gApplier) gApplier(prefs);
}

void DisplaySettings::remember(const DisplayPrefs& prefs) { write(prefs); }

void DisplaySettings::setApplier(std::function<void(const DisplayPrefs&)> applier) { gApplier = std::move(applier); }

// --- the panel -----------------------------------------------------------------------------------

void DisplaySettingsPanel::change(const std::function<void(DisplayPrefs&)>& edit) {
    // Starts from the store, not from a copy held by the panel, so a size or place saved meanwhile
    // by remember() is not overwritten with an older one.
    DisplayPrefs p = DisplaySettings::load();
    edit(p);
    DisplaySettings::apply(p);
    refresh();
}

void DisplaySettingsPanel::ToggleFullscreen() { change([](DisplayPrefs& p) { p.fullscreen = !p.fullscreen; }); }
void DisplaySettingsPanel::ToggleVsync() { change([](DisplayPrefs& p) { p.vsync = !p.vsync; }); }
void DisplaySettingsPanel::ToggleHighDpi() { change([](DisplayPrefs& p) { p.highDpi = !p.highDpi; }); }
void DisplaySettingsPanel::NextFrameCap() {
    change([](DisplayPrefs& p) {
        // From 60 the next entry is 0, and from 0, the last, it wraps to 30. The end check comes
        // first because a value not in the list has no next entry; it also goes to 30.
        const auto* it = std::find(std::begin(DisplaySettings::kFrameCaps), std::end(DisplaySettings::kFrameCaps), p.frameCap);
        p.frameCap = (it == std::end(DisplaySettings::kFrameCaps) || it + 1 == std::end(DisplaySettings::kFrameCaps))
                         ? DisplaySettings::kFrameCaps[0]
                         : *(it + 1);
    });
}

// Shows what load() accepts, not what was asked for. Each text is optional, and one that is not
// there is skipped.
void DisplaySettingsPanel::refresh() {
    const DisplayPrefs p = DisplaySettings::load();
    if (Text* t = fullscreenText.get()) t->setText(onOff(p.fullscreen));
    if (Text* t = vsyncText.get()) t->setText(onOff(p.vsync));
    if (Text* t = highDpiText.get()) t->setText(onOff(p.highDpi));
    // A cap of 0 means no limit, so it is shown as a translated word and not as a number.
    if (Text* t = frameCapText.get()) t->setText(p.frameCap == 0 ? Localization::text("None") : std::to_string(p.frameCap));
}

void DisplaySettingsPanel::describe(ClassInfo<DisplaySettingsPanel>& c) {
    c.inherits<Behaviour>()
        .field("fullscreenText", &DisplaySettingsPanel::fullscreenText)
        .field("vsyncText", &DisplaySettingsPanel::vsyncText)
        .field("frameCapText", &DisplaySettingsPanel::frameCapText)
        .field("highDpiText", &DisplaySettingsPanel::highDpiText)
        .method("ToggleFullscreen", &DisplaySettingsPanel::ToggleFullscreen)
        .method("ToggleVsync", &DisplaySettingsPanel::ToggleVsync)
        .method("NextFrameCap", &DisplaySettingsPanel::NextFrameCap)
        .method("ToggleHighDpi", &DisplaySettingsPanel::ToggleHighDpi);
}
DS_REGISTER(DisplaySettingsPanel)

}  // namespace ds
