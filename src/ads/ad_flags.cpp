/*
 * Passes flag reads and writes to ds::Prefs after checking on every call that a current world
 * exists and holds a StoreSystem.
 */
#include "ads/ad_flags.hpp"

#include "platform/core/world.hpp"
#include "platform/services/prefs.hpp"

namespace {
bool haveStore() {
    ds::World* w = ds::World::current();
    return w && w->system<ds::StoreSystem>();
}
}  // namespace

namespace adflags {
int get(std::string_view key) { return haveStore() ? ds::Prefs::getInt(key) : 0; }
void set(std::string_view key, int value) {
    if (haveStore()) ds::Prefs::setInt(key, value);
}
}  // namespace adflags
