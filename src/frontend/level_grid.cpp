/*
 * Opens the level buttons up to a given level and leaves the unlock badge on the first one still
 * locked. A missing grid, row or button is skipped.
 */
#include "frontend/level_grid.hpp"

#include "platform/ui/button.hpp"

namespace levelgrid {

namespace {
ds::Object* button(ds::Object* levels, int i) {
    if (!levels || levels->transform().childCount() == 0) return nullptr;
    const ds::Transform& row = levels->transform().child(0);
    if (i < 0 || static_cast<std::size_t>(i) >= row.childCount()) return nullptr;
    return &row.child(static_cast<std::size_t>(i)).object();
}
void showBadge(ds::Object* levels, int i, int badgeChild, bool on) {
    ds::Object* b = button(levels, i);
    // A negative badgeChild becomes a huge unsigned value and fails this test too.
    if (!b || static_cast<std::size_t>(badgeChild) >= b->transform().childCount()) return;
    b->transform().child(static_cast<std::size_t>(badgeChild)).object().setActive(on);
}
}  // namespace

void refresh(ds::Object* levels, int unlocked, int badgeChild, const std::function<void(int)>& opened) {
    for (int i = 0; i <= unlocked && i <= kLastLevel; ++i) {
        if (ds::Object* b = button(levels, i))
            if (auto* btn = b->getComponent<ds::Button>()) btn->setInteractable(true);
        showBadge(levels, i, badgeChild, false);
        // Each pass undoes the badge set by the one before. With unlocked 2, badges 1, 2 and 3 are
        // shown in turn and 1 and 2 hidden again, so 3 stays; at level 9 none does.
        if (i < kLastLevel) showBadge(levels, i + 1, badgeChild, true);
        if (opened) opened(i);
    }
}

}  // namespace levelgrid
