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
    // Why the platform pauses: the back key stands for the pause button; leaving the window is
    // the device's doing, and coming back must find the game as it was left (no advert).
    enum class Cause { BackKey, FocusLost };
    // canPause: whether pausing makes sense now (not already paused, no end panel up). Empty:
    // while the time scale is at least 0.5. quiet: the pause for a focus loss, without what the
    // pause button adds (its advert); empty: the pause handler for both.
    static void offer(Behaviour& owner, std::function<void()> pause, std::function<bool()> canPause = {},
                      std::function<void()> quiet = {});
    static void withdraw(const Behaviour& owner);
    static bool offered();
    // Calls the handler when one is offered and may pause now. True when it was called.
    static bool request(Cause cause = Cause::BackKey);
};

}  // namespace ds
