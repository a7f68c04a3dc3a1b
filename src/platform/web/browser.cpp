#include "platform/web/browser.hpp"

#include "platform/core/log.hpp"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include <memory>
#include <sstream>
#endif

namespace ds::browser {
namespace {

struct PageHandlers {
    std::function<void()> hidden, shown;
};
PageHandlers& handlers() {
    static PageHandlers h;
    return h;
}

}  // namespace

void setPageHandlers(std::function<void()> hidden, std::function<void()> shown) {
    handlers() = {std::move(hidden), std::move(shown)};
}

#ifdef __EMSCRIPTEN__

// clang-format off
EM_JS(int, js_in_page, (), {
    return (typeof window !== 'undefined' && typeof document !== 'undefined') ? 1 : 0;
});
EM_JS(int, js_online, (), {
    return navigator.onLine ? 1 : 0;
});
EM_JS(int, js_node_addresses, (char* buf, int max), {
    if (typeof process === 'undefined' || !process.versions || !process.versions.node) return -1;
    var os = require('os');
    var all = os.networkInterfaces();
    var out = "";
    for (var name in all) {
        all[name].forEach(function(a) { out += name + '\t' + (a.internal ? 1 : 0) + '\t' + a.address + '\n'; });
    }
    var need = lengthBytesUTF8(out) + 1;
    if (need <= max) stringToUTF8(out, buf, max);
    return need;
});
EM_JS(int, js_open_tab, (const char* address), {
    var w = window.open(UTF8ToString(address), '_blank', 'noopener');
    // With noopener the browser returns null even when the tab opened; only an exception or a
    // blocker's own message tells otherwise, and neither reaches here.
    return 1;
});
EM_JS(double, js_pixel_budget, (), {
    var b = Module.dsPixelBudget;
    return (typeof b == 'number' && b > 0) ? b : 0;
});
EM_JS(void, js_store_written, (), {
    if (Module.dsSyncStore) Module.dsSyncStore();
});
// clang-format on

bool inPage() {
    static const bool page = js_in_page() != 0;
    return page;
}

void runFrameLoop(std::function<bool()> frame) {
    if (!inPage()) {
        while (frame()) {}
        return;
    }
    // Kept for the page's life: the browser calls it back long after this function is gone.
    static std::function<bool()> kept;
    kept = std::move(frame);
    emscripten_set_main_loop_arg(
        [](void*) {
            if (!kept()) {
                emscripten_cancel_main_loop();
                EM_ASM({ if (Module.dsGameEnded) Module.dsGameEnded(); });
            }
        },
        nullptr, 0, 1);
}

std::optional<bool> online() {
    if (!inPage()) return std::nullopt;
    return js_online() != 0;
}

std::optional<std::vector<NodeAddress>> nodeAddresses() {
    if (inPage()) return std::nullopt;
    std::string buf(4096, '\0');
    int need = js_node_addresses(buf.data(), static_cast<int>(buf.size()));
    if (need < 0) return std::nullopt;
    if (need > static_cast<int>(buf.size())) {
        buf.assign(static_cast<std::size_t>(need), '\0');
        need = js_node_addresses(buf.data(), static_cast<int>(buf.size()));
    }
    buf.resize(static_cast<std::size_t>(std::max(need - 1, 0)));
    std::vector<NodeAddress> out;
    std::istringstream in(buf);
    std::string line;
    while (std::getline(in, line)) {
        const auto a = line.find('\t');
        const auto b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1) == "1", line.substr(b + 1)});
    }
    return out;
}

bool openInNewTab(std::string_view address) {
    if (!inPage()) return false;
    // Only web addresses: a javascript: or data: address would run in the game's own page.
    const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
    if (!web) {
        log::error("open address: \"{}\" refused: only http and https addresses open in a tab", address);
        return false;
    }
    return js_open_tab(std::string(address).c_str()) != 0;
}

void storeWritten() {
    if (inPage()) js_store_written();
}

double scenePixelBudget() { return inPage() ? js_pixel_budget() : 0; }

extern "C" {

// The page's visibilitychange and pagehide handlers call these between frames.
EMSCRIPTEN_KEEPALIVE void ds_page_hidden() {
    if (handlers().hidden) handlers().hidden();
}
EMSCRIPTEN_KEEPALIVE void ds_page_shown() {
    if (handlers().shown) handlers().shown();
}

// The browser's back button or gesture: the page keeps a history entry of its own and turns its
// popping into the back key, so that back never leaves the game.
EMSCRIPTEN_KEEPALIVE void ds_back_pressed() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        e.key.keysym.sym = SDLK_AC_BACK;
        SDL_PushEvent(&e);
    }
}

// The page could not copy the store to IndexedDB (quota, eviction, private mode): said once; the
// game goes on with what it holds in memory.
EMSCRIPTEN_KEEPALIVE void ds_store_sync_failed(const char* why) {
    static bool said = false;
    if (said) return;
    said = true;
    log::error("settings: the browser refused to keep the saved progress ({}); the game goes on, and what is won "
               "from now on is kept only until the page closes",
               why ? why : "no reason given");
}

}  // extern "C"

#else  // the native build

bool inPage() { return false; }
void runFrameLoop(std::function<bool()> frame) {
    while (frame()) {}
}
std::optional<bool> online() { return std::nullopt; }
std::optional<std::vector<NodeAddress>> nodeAddresses() { return std::nullopt; }
bool openInNewTab(std::string_view) { return false; }
void storeWritten() {}
double scenePixelBudget() { return 0; }

#endif

}  // namespace ds::browser
