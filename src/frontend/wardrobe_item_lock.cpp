/*
 * Shows or hides an item's lock from its stored ownership flag, checked again every frame so an
 * unlock appears without any notification.
 */
#include "frontend/wardrobe_item_lock.hpp"

#include "platform/services/prefs.hpp"
#include "state/keys.hpp"

void WardrobeItemLock::refresh() {
    const bool locked = !free && ds::Prefs::getInt(keys::owned(stem, index)) != 1;
    // Switches only on a change, since this runs every frame.
    if (Lock && Lock->activeSelf() != locked) Lock->setActive(locked);
}

void WardrobeItemLock::describe(ds::ClassInfo<WardrobeItemLock>& c) {
    c.field("stem", &WardrobeItemLock::stem)
        .field("index", &WardrobeItemLock::index)
        .field("free", &WardrobeItemLock::free)
        .field("Lock", &WardrobeItemLock::Lock);
}

DS_REGISTER(WardrobeItemLock)
