/*
 * Keeps one offer for the whole program: a later offer() replaces the earlier one, and request()
 * runs it only while its owner is alive and active in the scene.
 */
#include "platform/ui/gameplay_pause.hpp"

#include "platform/core/world.hpp"

namespace ds {
namespace {
struct Offer {
    Handle<Behaviour> owner;
    std::function<void()> pause;
    std::function<bool()> canPause;
    std::function<void()> quiet;
};
Offer gOffer;
}  // namespace

void GameplayPause::offer(Behaviour& owner, std::function<void()> pause, std::function<bool()> canPause,
                          std::function<void()> quiet) {
    gOffer = {Handle<Behaviour>(&owner), std::move(pause), std::move(canPause), std::move(quiet)};
}

void GameplayPause::withdraw(const Behaviour& owner) {
    // An owner whose offer was already replaced must not clear its successor's.
    if (gOffer.owner.get() == &owner) gOffer = {};
}

bool GameplayPause::offered() { return gOffer.owner.get() && gOffer.pause; }

bool GameplayPause::request(Cause cause) {
    Behaviour* b = gOffer.owner.get();
    if (!b || !gOffer.pause || !b->object().activeInScene()) return false;
    // Without canPause, a time scale of 0 refuses the pause and 1 allows it.
    const bool may = gOffer.canPause ? gOffer.canPause() : b->world().timeScale() >= 0.5f;
    if (!may) return false;
    // A copy: the handler may offer again.
    auto pause = cause == Cause::FocusLost && gOffer.quiet ? gOffer.quiet : gOffer.pause;
    pause();
    return true;
}

}  // namespace ds
