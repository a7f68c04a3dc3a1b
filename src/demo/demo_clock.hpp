#pragma once
// The engine demo scene's clock: ticks once a game second, slows time down for a while with a
// routine, then moves on to the next scene. It shows the frame loop, delayed calls, routines,
// the time scale and scene changes working before the game scenes exist.
#include <string>

#include "platform/core/world.hpp"
#include "platform/ui/text.hpp"

class DemoClock : public ds::Behaviour {
    DS_CLASS(DemoClock)
    int ticks = 0;
    int maxTicks = 3;
    std::string nextScene;
    ds::Handle<ds::Object> lamp;
    ds::Handle<ds::Text> label;  // shows the ticks, when set

    void start() override;
    void Tick();
    void ToggleLamp();

private:
    ds::Routine slowDown();
};
