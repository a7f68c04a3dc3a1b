#pragma once
// Hides its own object when the back key (Escape, or a phone's back key) is released. It never
// changes scenes; showing the object again arms it again.
#include "platform/core/behaviour.hpp"

class GoAwayAtEscapeKey : public ds::Behaviour {
    DS_CLASS(GoAwayAtEscapeKey)

    void update() override;
};
