#pragma once
// The page's probe for browser tests (page_probe.cpp). The window tells it where the advert card's
// close mark is drawn, so a test can close the card as a player does, with a tap on it.
#include <functional>
#include <optional>

#include "platform/ui/canvas.hpp"

namespace ds::browser {

void setAdvertCloseLocator(std::function<std::optional<Rect>()> locator);

}  // namespace ds::browser
