/*
 * start schedules NOW through invoke, and NOW deactivates the object this behaviour sits on.
 */
#include "state/load.hpp"

#include "platform/core/object.hpp"

void load::start() { invoke(&load::NOW, kDelay); }

void load::NOW() { object().setActive(false); }

void load::describe(ds::ClassInfo<load>& c) { c.inherits<ds::Behaviour>().method("NOW", &load::NOW); }
DS_REGISTER(load)
