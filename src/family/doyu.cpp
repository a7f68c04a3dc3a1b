/*
 * Keeps the first copy of an object through scene loads and discards later ones, using a static
 * handle to tell them apart. Timer adds an endless refresh loop, and each call starts another.
 */
#include "family/doyu.hpp"

#include "platform/core/world.hpp"
#include "platform/services/more_apps.hpp"
#include "platform/ui/canvas.hpp"

ds::Handle<DOYU> DOYU::survivor_;

DOYU* DOYU::survivor() { return survivor_.get(); }

void DOYU::start() {
    if (DOYU* other = survivor_.get(); other && other != this) {
        world().destroy(object());
        return;
    }
    survivor_ = this;
    world().keepAcrossScenes(object());
    if (world().activeScene().buildIndex() != 0) return;
    if (ds::Object* c = world().find("Canvas"))
        if (auto* canvas = c->getComponent<ds::Canvas>()) canvas->sortOrder = kCanvasOrder;
}

void DOYU::onDestroy() {
    // A discarded copy also passes here and must not clear the survivor's handle.
    if (survivor_.get() == this) survivor_.reset();
}

void DOYU::Timer() { startRoutine(countdown(30)); }

ds::Routine DOYU::countdown(int from) {
    for (;;) {
        // Zero is included, so counting from 30 makes 31 one-second waits before each refresh.
        for (int t = from; t >= 0; --t) co_await ds::seconds(1.f);
        ds::MoreAppsPage::refresh();
    }
}

void DOYU::describe(ds::ClassInfo<DOYU>& c) { c.method("Timer", &DOYU::Timer); }
DS_REGISTER(DOYU)
