/*
 * Gives each live instance an id made of a slot index and a generation, and finds the instance
 * again only while both still match. Freed slots are reused, the last freed first.
 */
#include "platform/core/instance.hpp"

#include <vector>

namespace ds::instances {
namespace {

struct Slot {
    Instance* ptr = nullptr;
    std::uint32_t generation = 0;
};

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

InstanceId add(Instance* p) {
    Table& t = table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    Slot& s = t.slots[index];
    s.ptr = p;
    // Outdates ids from the slot's earlier use: after {5, 1} is removed, the next owner of slot 5
    // gets {5, 2}, and find({5, 1}) returns null.
    ++s.generation;
    ++t.live;
    return {index, s.generation};
}

void remove(InstanceId id) {
    Table& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    // A stale or repeated removal stops here; otherwise the slot could enter the free list twice
    // and be given to two instances.
    if (s.generation != id.generation || !s.ptr) return;
    s.ptr = nullptr;
    t.freeList.push_back(id.index);
    --t.live;
}

Instance* find(InstanceId id) {
    Table& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.ptr : nullptr;
}

std::size_t liveCount() { return table().live; }

}  // namespace ds::instances
