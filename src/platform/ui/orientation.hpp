#pragma once
// Phones play in landscape. On a screen taller than it is wide the game shows a notice to turn
// it (the renderer draws it over everything); meanwhile the on-screen controls take no input and
// a level in play pauses, as when the player leaves the window.
#include "platform/core/math.hpp"

namespace ds {

inline bool turnScreenNotice(Vec2 screen) { return screen.x > 0 && screen.y > screen.x; }

// The notice's texts (localization terms).
inline constexpr const char* kTurnTitle = "Turn your phone sideways to play";
inline constexpr const char* kTurnBody =
    "Day Shift plays in landscape: turn the phone on its side, or make the window wider than it is tall.";

}  // namespace ds
