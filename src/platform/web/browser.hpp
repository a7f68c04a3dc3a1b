#pragma once
// The web build's side of the platform: what a browser page does in place of the desktop's
// window loop, network interfaces, opener program and disk. Everything here is safe to call in
// the native build, where it does nothing (or says "not in a browser"), so callers need no #if.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds::browser {

// True inside a browser page (not in the native build, nor in the web build run by node).
bool inPage();

// Runs frame() once per display refresh until it returns false. In a page the loop belongs to the
// browser: this hands frame() over and does not return (what main() holds stays alive). Elsewhere
// it simply loops.
void runFrameLoop(std::function<bool()> frame);

// The browser's online state (navigator.onLine, kept up to date by its online/offline events);
// nullopt outside a page.
std::optional<bool> online();

// The web build run by node: node's view of the machine's addresses, one (interface, internal,
// address) each; nullopt in the native build or in a page.
struct NodeAddress {
    std::string interfaceName;
    bool internal = false;
    std::string address;
};
std::optional<std::vector<NodeAddress>> nodeAddresses();

// Opens an http(s) address in a new tab. False outside a page, for another scheme, or when the
// browser blocked the tab.
bool openInNewTab(std::string_view address);

// The store committed a write to its file: the page copies the data folder to IndexedDB (at once,
// or right after the copy under way). Nothing outside a page.
void storeWritten();

// The most pixels the page lets the 3D fill (the render scale's budget, Module.dsPixelBudget);
// 0 (no limit) outside a page.
double scenePixelBudget();

// Called by the page, between frames, when it is hidden (tab switched, screen locked, closing)
// and shown again: the app saves and pauses there, as on focus loss. Replaces earlier handlers.
void setPageHandlers(std::function<void()> hidden, std::function<void()> shown);

}  // namespace ds::browser
