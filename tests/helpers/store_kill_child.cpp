// store_kill_child DIR: opens the settings store in DIR and runs frames until killed. Frame n sets
// "frame" = n plus a few keys derived from n, flushes, then writes "n\n" to stdout, so the parent
// knows frame n was completed. It goes on from the frame number already stored, so after each kill
// a larger number proves the last flush survived.
#include "platform/core/log.hpp"
#include "platform/services/settings_store.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_kill_child DIR\n");
        return 2;
    }
    ds::log::setEcho(false);  // stdout carries only frame numbers
    std::string error;
    auto store = ds::SettingsStore::open(argv[1], {}, &error);
    if (!store) {
        std::fprintf(stderr, "store_kill_child: %s\n", error.c_str());
        return 1;
    }
    for (int n = store->getInt("frame") + 1;; ++n) {
        store->setInt("frame", n);
        store->setInt("mirror", n);
        store->setFloat("time", static_cast<float>(n) * 0.5f);
        store->setInt(fmt::format("slot.{}", n % 8), n);
        if (n % 3 == 0)
            store->deleteKey("sometimes");
        else
            store->setInt("sometimes", n);
        store->flush();
        const std::string line = fmt::format("{}\n", n);
        if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return 1;
    }
}
