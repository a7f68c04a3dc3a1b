/*
 * Registers a behaviour that hides its own object from start.
 */
#include "family/disable_em.hpp"

void disable_em::describe(ds::ClassInfo<disable_em>&) {}
DS_REGISTER(disable_em)
