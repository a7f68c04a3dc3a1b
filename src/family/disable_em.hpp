#pragma once
// Hides its object in its first frame (the first in which it is active), once in its life.
#include "platform/core/behaviour.hpp"

class disable_em : public ds::Behaviour {
    DS_CLASS(disable_em)

    void start() override { object().setActive(false); }
};
