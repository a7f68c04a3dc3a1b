// The settings store opening whatever file it finds in the data folder: a truncated database, a
// file of another program, random bytes. It must open (moving a bad file aside, never deleting
// it) or refuse with a message, and the store it opens must work.
#include <cstdint>
#include <cstddef>
#include <string>

#include "fuzz_support.hpp"
#include "platform/core/log.hpp"
#include "platform/services/settings_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dir = fuzz::scratch() / "store";
    std::error_code ec;
    fuzz::fs::remove_all(dir, ec);
    fuzz::fs::create_directories(dir);
    fuzz::writeFile(dir / "settings.db", fuzz::asText(data, size));
    std::string error;
    auto store = ds::SettingsStore::open(dir, {}, &error);
    if (!store) {
        if (error.empty()) __builtin_trap();
    } else {
        (void)store->getInt("Cash");
        store->setInt("Cash", 7);
        store->flush();
        if (store->getInt("Cash") != 7) __builtin_trap();
    }
    store.reset();
    // Nothing the player had is ever deleted: a file that was moved aside is still there.
    std::size_t kept = 0;
    for (const auto& e : fuzz::fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.db", 0) == 0) ++kept;
    if (kept == 0 && size > 0) __builtin_trap();
    ds::log::mark();
    return 0;
}
