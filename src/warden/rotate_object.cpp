/*
 * Turns the object 7 degrees per second at any frame rate, a full circle in about 51 seconds.
 */
#include "warden/rotate_object.hpp"

#include "platform/core/world.hpp"

void RotateObject::update() {
    if (rotate) transform().rotate(ds::Vec3(0, kDegreesPerSecond * ds::Time::deltaTime(), 0), ds::Space::Self);
}

void RotateObject::describe(ds::ClassInfo<RotateObject>& c) { c.field("rotate", &RotateObject::rotate); }
DS_REGISTER(RotateObject)
