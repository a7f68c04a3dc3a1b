/*
 * Shows and hides wearable items, which are the children of a group object. wear leaves the other
 * children as they are, so call takeOffAll first to have just one showing.
 */
#include "state/outfit.hpp"

#include "platform/core/log.hpp"

namespace outfit {

int wear(ds::Object& group, int index, std::string_view key) {
    ds::Transform& t = group.transform();
    // An empty group must leave here: the fallback below needs an item 0.
    if (t.childCount() == 0) return -1;
    if (index < 0 || static_cast<std::size_t>(index) >= t.childCount()) {
        ds::log::warn("saved \"{}\" is {}, but {} has items 0 to {}: wearing item 0", key, index, group.path(), t.childCount() - 1);
        index = 0;
    }
    t.child(static_cast<std::size_t>(index)).object().setActive(true);
    return index;
}

void takeOffAll(ds::Object& group) {
    ds::Transform& t = group.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) t.child(i).object().setActive(false);
}

}  // namespace outfit
