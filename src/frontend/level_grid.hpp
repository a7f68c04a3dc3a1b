#pragma once
// The level buttons of a level selection: the grid's child 0 is the row of ten buttons, the
// button at position i is level i, and each button carries its unlock badge (the marker on the
// first locked level) at a child position of its own. Positions past the row are never touched.
#include <functional>

#include "platform/core/object.hpp"

namespace levelgrid {

inline constexpr int kLastLevel = 9;

// Opens buttons 0 to `unlocked` (never past the last), hiding their badges and showing the badge
// of the button after each; buttons further on keep the scene's state. `opened` hears each i.
void refresh(ds::Object* levels, int unlocked, int badgeChild, const std::function<void(int)>& opened = {});

}  // namespace levelgrid
