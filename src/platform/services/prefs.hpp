#pragma once
// The saved settings as game code sees them: the store of the current world. The app opens the
// store and adds a StoreSystem, whose end-of-frame step writes the frame's changes to disk.
#include <string_view>

#include "platform/core/world.hpp"

namespace ds {

class SettingsStore;

// For the kill test (tools/kill_test): with DAYSHIFT_STORE_TRACE_FD=N in the environment, every
// frame also stores its number under platform.store.frame, counting on from the stored one, and
// after the flush writes "N\n" to that file descriptor, so a test that kills the game can tell
// which frame the store must at least hold.
class StoreSystem : public System {
public:
    explicit StoreSystem(SettingsStore& store);
    SettingsStore& store() const { return store_; }
    void endOfFrame(World&) override;

private:
    SettingsStore& store_;
    int traceFd_ = -1;
    int traceFrame_ = 0;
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
