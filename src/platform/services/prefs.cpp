/*
 * Lets game code reach the current world's settings through free functions that look the store up
 * on each call, and flushes the store at the end of every frame.
 */
#include "platform/services/prefs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/services/settings_store.hpp"

namespace ds {

StoreSystem::StoreSystem(SettingsStore& store) : store_(store) {
    if (const char* fd = std::getenv("DAYSHIFT_STORE_TRACE_FD"); fd && *fd) {
        char* end = nullptr;
        long n = std::strtol(fd, &end, 10);
        // Takes only a number with nothing after it, above the standard streams 0 to 2, and
        // F_GETFD confirms that the descriptor is open.
        if (end && !*end && n > 2 && n < 1024 && ::fcntl(static_cast<int>(n), F_GETFD) != -1) {
            traceFd_ = static_cast<int>(n);
            traceFrame_ = store_.getInt(platformKey("store", "frame"));
        }
    }
}

void StoreSystem::endOfFrame(World&) {
    if (traceFd_ < 0) {
        store_.flush();
        return;
    }
    // The number is stored before the flush and written out after it, so a frame number read from
    // the descriptor has already been through flush().
    store_.setInt(platformKey("store", "frame"), ++traceFrame_);
    store_.flush();
    const std::string line = std::to_string(traceFrame_) + "\n";
    // A failed write turns tracing off; later frames only flush.
    if (::write(traceFd_, line.data(), line.size()) < 0) traceFd_ = -1;
}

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
