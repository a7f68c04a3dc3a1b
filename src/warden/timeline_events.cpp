/*
 * Registers both events by name so that scenes can bind to them.
 */
#include "warden/timeline_events.hpp"

void TimelineEvents::describe(ds::ClassInfo<TimelineEvents>& c) {
    c.field("OnTimelineStart", &TimelineEvents::OnTimelineStart).field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);
}
DS_REGISTER(TimelineEvents)
