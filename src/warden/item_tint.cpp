/*
 * Colours and shows the renderers its handles resolve to when enabled, skipping empty ones;
 * switching off can hide them but leaves their colour as set.
 */
#include "warden/item_tint.hpp"

void ItemTint::onEnable() {
    for (auto& t : targets)
        if (ds::MeshRenderer* r = t.get()) {
            r->color = color;
            r->visible = true;
        }
}

void ItemTint::onDisable() {
    if (!hideWhenOff) return;
    for (auto& t : targets)
        if (ds::MeshRenderer* r = t.get()) r->visible = false;
}

void ItemTint::describe(ds::ClassInfo<ItemTint>& c) {
    c.field("targets", &ItemTint::targets).field("color", &ItemTint::color).field("hideWhenOff", &ItemTint::hideWhenOff);
}
DS_REGISTER(ItemTint)
