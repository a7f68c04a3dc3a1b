/*
 * Records each requested address and, when launching is on, starts an opener program for it as a
 * child process. open() records first, collects children that have ended, then either passes the
 * address to the browser page or checks it and spawns. The methods share one State, built on first
 * use; it has no lock, so calls must not overlap between threads.
 */
#include "platform/services/url_opener.hpp"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#endif
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/log.hpp"
#include "platform/web/browser.hpp"

extern char** environ;

namespace ds {
namespace {

struct State {
    bool launching = false;
    std::string program = "xdg-open";
    std::vector<std::string> opened;
    std::vector<pid_t> children;
};

State& state() {
    static State s;
    return s;
}

constexpr std::size_t kMaxOpenedKept = 1000;

void reap(bool block) {
    auto& kids = state().children;
    std::erase_if(kids, [&](pid_t pid) {
        int status = 0;
        pid_t r;
        do r = waitpid(pid, &status, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        // With WNOHANG, 0 means still running, so the pid stays; an error such as ECHILD drops it.
        return r != 0;  // gone (or not ours any more)
    });
}

}  // namespace

bool UrlOpener::open(std::string_view address) {
    State& s = state();
    // At 1000 entries the oldest 500 go, so the list holds 501 after this call.
    if (s.opened.size() >= kMaxOpenedKept) s.opened.erase(s.opened.begin(), s.opened.begin() + kMaxOpenedKept / 2);
    s.opened.emplace_back(address);
    log::info("open address: \"{}\"", address);
    reap(false);
    // In a page the address opens in a new tab, so the game stays where it was.
    if (browser::inPage()) return browser::openInNewTab(address);
    if (!s.launching) return false;
    // Must come before front(), which is undefined on an empty view.
    if (address.empty()) {
        log::warn("open address: empty address; nothing to open");
        return false;
    }
    if (address.front() == '-') {
        log::error("open address: \"{}\" refused: it would be read as an option of {}", address, s.program);
        return false;
    }
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is signed.
    if (std::any_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        log::error("open address: refused an address with control characters");
        return false;
    }
#ifdef __EMSCRIPTEN__
    log::error("open address: no opener program outside a browser page");
    return false;
#else
    // argv needs writable, null-terminated text, which a string_view does not promise.
    std::string arg(address);
    char* argv[] = {s.program.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The opener (and the browser it may become) must not inherit the game's files and sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, s.program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so errno is not read.
        log::error("open address: {} could not be started: {}", s.program, std::strerror(rc));
        return false;
    }
    // Kept so that a later reap() can collect the exit status; otherwise the ended child stays a
    // zombie.
    s.children.push_back(pid);
    return true;
#endif
}

void UrlOpener::setLaunching(bool on) { state().launching = on; }
bool UrlOpener::launching() { return state().launching; }
void UrlOpener::setProgram(std::string program) { state().program = std::move(program); }
// This is the live list: a later open() or mark() changes it under the caller.
const std::vector<std::string>& UrlOpener::openedSinceMark() { return state().opened; }
void UrlOpener::mark() { state().opened.clear(); }
void UrlOpener::waitForLaunched() { reap(true); }

}  // namespace ds
