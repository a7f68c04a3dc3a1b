#pragma once
// The app's side of the automation driver: frames, input, the store and the outside calls the
// game made (screen views, adverts, addresses).
#include <functional>
#include <optional>

#include "platform/automation/automation_host.hpp"
#include "platform/core/math.hpp"

namespace ds {
class SettingsStore;
class Input;
}  // namespace ds

class HeadlessHost : public ds::AutomationHost {
public:
    HeadlessHost(ds::SettingsStore& store, ds::Input& input) : store_(store), input_(input) {}
    // What the app does when the window loses or regains the focus; scripts' "focus" verbs run it.
    std::function<void()> onFocusLost, onFocusGained;

    void runFrame(ds::World& world) override;
    std::string press(ds::Object& target) override;
    // The mouse pressed where the object shows through the main camera, released a frame later.
    std::string tap(ds::Object& target) override;
    std::string touch(int id, ds::TouchPhase phase, float x, float y) override;
    std::string key(const std::string& name, bool down) override;
    std::string setOnline(bool online) override;
    std::string setFocus(bool focused) override;
    std::string setAdFill(const std::string& network, bool ready) override;
    std::optional<float> listenerVolume() const override;

    bool hasStore() const override { return true; }
    int getInt(std::string_view key, int def) const override;
    float getFloat(std::string_view key, float def) const override;
    bool hasKey(std::string_view key) const override;
    void setInt(std::string_view key, int value) override;
    void setFloat(std::string_view key, float value) override;
    void deleteKey(std::string_view key) override;

    void mark() override;
    std::vector<std::string> screenViews() const override;
    std::map<std::string, int, std::less<>> adCalls() const override;
    std::vector<std::string> openedAddresses() const override;
    std::vector<std::string> adShows() const override;
    std::string adCard() const override;
    std::string closeAdCard() override;

protected:
    // The release of a tap, after the frame that saw its press.
    void releaseTap();

private:
    ds::SettingsStore& store_;
    ds::Input& input_;
    std::optional<ds::Vec2> tapUp_;
};

namespace ds {
class GameWindow;
}

// Scripts in the window build: every frame is drawn, and screenshots are real.
class WindowHost : public HeadlessHost {
public:
    WindowHost(ds::SettingsStore& store, ds::Input& input, ds::GameWindow& window)
        : HeadlessHost(store, input), window_(window) {}
    void runFrame(ds::World& world) override;
    std::string screenshot(const std::string& path) override;

private:
    ds::GameWindow& window_;
};
