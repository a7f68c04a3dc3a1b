/*
 * Exposes the hiding call by name and registers the behaviour.
 */
#include "family/set_false.hpp"

void SetFalse::describe(ds::ClassInfo<SetFalse>& c) { c.method("SetFalseFun", &SetFalse::SetFalseFun); }
DS_REGISTER(SetFalse)
