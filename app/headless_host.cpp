#include "headless_host.hpp"

#include "platform/input/input.hpp"
#include "platform/services/settings_store.hpp"

std::string HeadlessHost::touch(int id, ds::TouchPhase phase, float x, float y) {
    input_.injectTouch(id, phase, {x, y});
    return "";
}

std::string HeadlessHost::key(const std::string& name, bool down) {
    auto k = ds::keyFromName(name);
    if (!k) return "no key named " + name;
    input_.injectKey(*k, down);
    return "";
}

int HeadlessHost::getInt(std::string_view key, int def) const { return store_.getInt(key, def); }
float HeadlessHost::getFloat(std::string_view key, float def) const { return store_.getFloat(key, def); }
bool HeadlessHost::hasKey(std::string_view key) const { return store_.hasKey(key); }
void HeadlessHost::setInt(std::string_view key, int value) { store_.setInt(key, value); }
void HeadlessHost::setFloat(std::string_view key, float value) { store_.setFloat(key, value); }
void HeadlessHost::deleteKey(std::string_view key) { store_.deleteKey(key); }
