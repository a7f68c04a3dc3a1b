/*
 * Supplies the fallback behaviour for a build with only the engine core. Input and switch requests
 * return a reason, which callers read as failure, while store reads give back the caller's default
 * and store writes are dropped. Only runFrame does real work, moving the world by one fixed step.
 */
#include "platform/automation/automation_host.hpp"

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

void AutomationHost::runFrame(World& world) {
    // The step is fixed at 1/60 s and does not follow the wall clock, so 60 calls advance the
    // world by about one second.
    world.runFrame(kAutomationFrameTime);
}

std::string AutomationHost::press(Object&) {
    return "no on-screen controls in this build";
}
std::string AutomationHost::tap(Object&) {
    return "no pointer input in this build";
}
std::string AutomationHost::touch(int, TouchPhase, float, float) {
    return "no touch input in this build";
}
std::string AutomationHost::key(const std::string&, bool) {
    return "no keyboard input in this build";
}
std::string AutomationHost::setOnline(bool) {
    return "no network switch in this build";
}
std::string AutomationHost::setFocus(bool) {
    return "no window focus in this build";
}
std::string AutomationHost::setAdFill(const std::string&, bool) {
    return "no advert networks in this build";
}

void AutomationHost::teleported(Object&) {}  // no physics: the transform is all there is

std::optional<float> AutomationHost::listenerVolume() const {
    // An empty optional keeps a build without audio apart from one whose volume is 0.
    return std::nullopt;
}

int AutomationHost::getInt(std::string_view, int def) const {
    return def;
}
float AutomationHost::getFloat(std::string_view, float def) const {
    return def;
}
bool AutomationHost::hasKey(std::string_view) const {
    return false;
}
void AutomationHost::setInt(std::string_view, int) {}
void AutomationHost::setFloat(std::string_view, float) {}
void AutomationHost::deleteKey(std::string_view) {}

std::string AutomationHost::screenshot(const std::string& path) {
    log::info("screenshot {} skipped: headless run", path);
    // Empty means success here, so a script that takes screenshots carries on in a headless run;
    // the log line is the only trace.
    return "";
}

}  // namespace ds
