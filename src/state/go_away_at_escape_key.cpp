#include "state/go_away_at_escape_key.hpp"

#include "platform/input/input.hpp"

void GoAwayAtEscapeKey::update() {
    const ds::Input* in = ds::Input::current();
    if (in && in->backReleased()) object().setActive(false);
}

void GoAwayAtEscapeKey::describe(ds::ClassInfo<GoAwayAtEscapeKey>& c) { c.inherits<ds::Behaviour>(); }
DS_REGISTER(GoAwayAtEscapeKey)
