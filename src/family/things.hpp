#pragma once
// The friend of the games-console level: what he holds once the father has handed it over.
#include "platform/core/behaviour.hpp"

class Things : public ds::Behaviour {
    DS_CLASS(Things)

    ds::Handle<ds::Object> Thing;  // inactive until the hand-over switches it on
};
