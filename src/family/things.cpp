/*
 * Registers the component and exposes its handle by name.
 */
#include "family/things.hpp"

void Things::describe(ds::ClassInfo<Things>& c) { c.field("Thing", &Things::Thing); }
DS_REGISTER(Things)
