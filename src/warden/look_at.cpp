/*
 * Faces the target each frame; without one the object keeps its rotation.
 */
#include "warden/look_at.hpp"

void lookAt::update() {
    if (ds::Object* t = target.get()) transform().lookAt(t->transform());
}

void lookAt::describe(ds::ClassInfo<lookAt>& c) { c.field("target", &lookAt::target); }
DS_REGISTER(lookAt)
