#pragma once
// The pause a gameplay scene offers to the platform. The level controller offers its own pause
// handler once it exists; the platform then calls it when the player leaves the window (focus
// lost, minimised, the device's app switcher) and when the back key is released with nothing on
// screen acting on it. Menus offer nothing, so nothing happens there. The offer ends with its
// owner (and so with the scene).
//
//   void TrafficGameManager::start() { ds::GameplayPause::offer(*this, [this] { Pause(); }, [this] { return canPause(); }); }
#include <functional>

#include "platform/core/behaviour.hpp"

namespace ds {

class GameplayPause {
public:
    // canPause: whether pausing makes sense now (not already paused, no end panel up). Empty:
    // while the time scale is at least 0.5.
    static void offer(Behaviour& owner, std::function<void()> pause, std::function<bool()> canPause = {});
    static void withdraw(const Behaviour& owner);
    static bool offered();
    // Calls the handler when one is offered and may pause now. True when it was called.
    static bool request();
};

}  // namespace ds
