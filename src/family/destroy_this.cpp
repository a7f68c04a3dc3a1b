/*
 * Registers two timed-removal behaviours, whose whole work is inline in the header.
 */
#include "family/destroy_this.hpp"

void DestroyThis::describe(ds::ClassInfo<DestroyThis>&) {}
DS_REGISTER(DestroyThis)

void DestroyThisObject::describe(ds::ClassInfo<DestroyThisObject>&) {}
DS_REGISTER(DestroyThisObject)
