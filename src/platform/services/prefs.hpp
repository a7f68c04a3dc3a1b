#pragma once
// The saved settings as game code sees them: the store of the current world. The app opens the
// store and adds a StoreSystem, whose end-of-frame step writes the frame's changes to disk.
#include <string_view>

#include "platform/core/world.hpp"

namespace ds {

class SettingsStore;

class StoreSystem : public System {
public:
    explicit StoreSystem(SettingsStore& store) : store_(store) {}
    SettingsStore& store() const { return store_; }
    void endOfFrame(World&) override;

private:
    SettingsStore& store_;
};

namespace Prefs {
// Each throws MissingReference when the current world has no store (a set-up fault).
int getInt(std::string_view key, int def = 0);
float getFloat(std::string_view key, float def = 0);
bool hasKey(std::string_view key);
void setInt(std::string_view key, int value);
void setFloat(std::string_view key, float value);
void save();
}  // namespace Prefs

}  // namespace ds
