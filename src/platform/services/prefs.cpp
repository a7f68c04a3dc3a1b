#include "platform/services/prefs.hpp"

#include "platform/services/settings_store.hpp"

namespace ds {

void StoreSystem::endOfFrame(World&) { store_.flush(); }

namespace {
SettingsStore& store() {
    World* w = World::current();
    StoreSystem* s = w ? w->system<StoreSystem>() : nullptr;
    if (!s) throw MissingReference("no settings store is open");
    return s->store();
}
}  // namespace

namespace Prefs {
int getInt(std::string_view key, int def) { return store().getInt(key, def); }
float getFloat(std::string_view key, float def) { return store().getFloat(key, def); }
bool hasKey(std::string_view key) { return store().hasKey(key); }
void setInt(std::string_view key, int value) { store().setInt(key, value); }
void setFloat(std::string_view key, float value) { store().setFloat(key, value); }
void save() { store().save(); }
}  // namespace Prefs

}  // namespace ds
