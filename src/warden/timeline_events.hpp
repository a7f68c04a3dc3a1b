#pragma once
// Raises scene-bound events when its object is switched on or off (by a cutscene track, mostly).
#include "platform/core/behaviour.hpp"
#include "platform/core/event.hpp"

class TimelineEvents : public ds::Behaviour {
    DS_CLASS(TimelineEvents)

    ds::Event OnTimelineStart;
    ds::Event OnTimelineEnd;

    void onEnable() override { OnTimelineStart.invoke(); }
    void onDisable() override { OnTimelineEnd.invoke(); }
};
