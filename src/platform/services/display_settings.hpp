#pragma once
// The display settings a player chooses, kept in the settings store under the platform's keys
// (platform.display.*): fullscreen, the window's size and place, drawing at the screen's full
// pixel density, vsync and a frame cap of 30, 60 or none.
//
// The window reads them when it opens and offers itself as the applier, so a change from the
// settings panel takes effect at once; headless runs keep and report them but show nothing.
// DisplaySettingsPanel is the panel's behaviour: buttons bind to its methods, its texts show
// the current choices.
#include <functional>
#include <optional>

#include "platform/core/behaviour.hpp"
#include "platform/core/math.hpp"

namespace ds {

class Text;

struct DisplayPrefs {
    bool fullscreen = false;
    int width = 1280;  // the window's size when not fullscreen, in window coordinates
    int height = 720;
    std::optional<Vec2> position;  // its top-left corner on the desktop; none: centred
    bool highDpi = true;           // the drawable follows the screen's pixels (crisp on 2x screens)
    bool vsync = true;
    int frameCap = 60;             // 30, 60 or 0 for none
};

class DisplaySettings {
public:
    // From the current world's store (defaults where a key is missing or out of range).
    static DisplayPrefs load();
    // Writes them to the store and hands them to the applier, if any.
    static void apply(const DisplayPrefs& prefs);
    // Remembers the window's size, place and fullscreen state as the player left them (no apply).
    static void remember(const DisplayPrefs& prefs);
    static void setApplier(std::function<void(const DisplayPrefs&)> applier);
    static constexpr int kFrameCaps[] = {30, 60, 0};
};

class DisplaySettingsPanel : public Behaviour {
    DS_CLASS(DisplaySettingsPanel)

    Handle<Text> fullscreenText;
    Handle<Text> vsyncText;
    Handle<Text> frameCapText;
    Handle<Text> highDpiText;

    void ToggleFullscreen();
    void ToggleVsync();
    void NextFrameCap();  // 30, 60, none, 30, ...
    void ToggleHighDpi();

    void onEnable() override { refresh(); }

private:
    void change(const std::function<void(DisplayPrefs&)>& edit);
    void refresh();
};

}  // namespace ds
