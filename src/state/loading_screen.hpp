#pragma once
// The loading screens between scenes.
//
// The percentage screen: after an optional wait it starts the asynchronous load of a scene and,
// in that frame and every frame after until the switch, writes the load's progress into a text
// element. The raw progress reaches 0.9 when the scene is ready, so it is shown as progress / 0.9,
// clamped to 0..1, times 100, formatted and followed by a suffix. Each screen that has one fixes
// its wait, number format and suffix.
//
// Wait-then-switch: the gameplay controllers' way out of a level; no percentage, a fixed pause
// behind the loading panel, then a plain load.
//
// Both are routines: the behaviour that starts them owns them, and they end with its scene.
#include <string>
#include <string_view>

#include "platform/core/routine.hpp"
#include "platform/ui/text.hpp"

namespace loadscreen {

enum class NumberFormat {
    F0,   // the whole number, rounded to nearest ("f0"): 2.2 gives "2"
    Two,  // the same with at least two digits ("00"): 2.2 gives "02", 100 gives "100"
};

struct Variant {
    float wait = 0;  // seconds of scaled time before the load starts
    NumberFormat format = NumberFormat::F0;
    std::string suffix = "%";
};

// The loading screens of the front end.
inline const Variant kTrafficMenu{1.5f, NumberFormat::F0, "  %"};          // the Warden main menu
inline const Variant kTrafficLevelSelection{0, NumberFormat::Two, "%"};    // the Warden level selection
inline const Variant kMainMenu{1.5f, NumberFormat::F0, "%"};               // the main menu
inline const Variant kLevelSelection{0, NumberFormat::F0, "%"};            // the Family level selection

// The text shown for a raw progress value (a NaN shows as 0).
std::string percentText(float rawProgress, NumberFormat format, std::string_view suffix);
inline std::string percentText(float rawProgress, const Variant& v) { return percentText(rawProgress, v.format, v.suffix); }

// The percentage screen. `text` may be empty (nothing is written, the load still happens).
ds::Routine percentage(Variant variant, ds::Handle<ds::Text> text, std::string scene);

// Wait-then-switch: time scale 1 and the loading panel shown; 2.5 s; time scale 1 and the
// listener volume 1; the scene loaded at once.
inline constexpr float kSwitchWait = 2.5f;
ds::Routine waitThenSwitch(ds::Handle<ds::Object> loadingPanel, std::string scene);

}  // namespace loadscreen
