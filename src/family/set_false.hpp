#pragma once
// Hides its object 2.5 s (game time) after its first frame. Once in the object's life.
#include "platform/core/behaviour.hpp"

class SetFalse : public ds::Behaviour {
    DS_CLASS(SetFalse)

    static constexpr float kDelay = 2.5f;

    void start() override { invoke(&SetFalse::SetFalseFun, kDelay); }
    void SetFalseFun() { object().setActive(false); }
};
