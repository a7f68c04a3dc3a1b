#pragma once
// The warden's zone tracker. It rides on the warden and remembers the zones he walks into; the
// zone table and its reactions come with the on-foot zones.
#include "platform/core/behaviour.hpp"

class Conditioner : public ds::Behaviour {
    DS_CLASS(Conditioner)
};
