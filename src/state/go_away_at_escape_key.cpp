#include "state/go_away_at_escape_key.hpp"

#include "platform/input/input.hpp"

void GoAwayAtEscapeKey::update() {
    ds::Input* in = ds::Input::current();
    if (in && in->backReleased()) {
        in->takeBack();  // so a gameplay scene's pause does not open on the same release
        object().setActive(false);
    }
}

void GoAwayAtEscapeKey::describe(ds::ClassInfo<GoAwayAtEscapeKey>& c) { c.inherits<ds::Behaviour>(); }
DS_REGISTER(GoAwayAtEscapeKey)
