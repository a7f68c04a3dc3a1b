#pragma once
// Turns its object to face a target every frame.
#include "platform/core/behaviour.hpp"

class lookAt : public ds::Behaviour {
    DS_CLASS(lookAt)

    ds::Handle<ds::Object> target;

    void update() override;
};
