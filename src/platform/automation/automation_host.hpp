#pragma once
// What the automation driver needs from the running game beyond the engine core: the frame, input,
// the settings store, the network switch, audio and the calls the game made to the outside world.
// The app implements it. Every default says the thing is missing from this build, so a script that
// needs it fails with a clear message instead of passing by accident.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.hpp"  // TouchPhase

namespace ds {

class World;
class Object;

inline constexpr float kAutomationFrameTime = 1.0f / 60.0f;

class AutomationHost {
public:
    virtual ~AutomationHost() = default;

    // One frame of the game. Headless: world.runFrame(kAutomationFrameTime).
    virtual void runFrame(World& world);

    // Input, taking effect in the next frame. Each returns an empty string when the input was
    // queued, else why it could not be.
    virtual std::string press(Object& target);  // an on-screen control
    virtual std::string tap(Object& target);    // a pointer tap on an object in the world
    virtual std::string touch(int id, TouchPhase phase, float x, float y);  // Began, Moved or Ended
    virtual std::string key(const std::string& name, bool down);
    virtual std::string setOnline(bool online);
    // The game's window losing or getting back the focus (minimised, left, the app switcher).
    virtual std::string setFocus(bool focused);
    // Whether an advert network has an advert to show ("primary", "second", "third", "video").
    virtual std::string setAdFill(const std::string& network, bool ready);

    // The driver moved the object's transform; physics moves its body along.
    virtual void teleported(Object& target);

    // Null when the build has no audio.
    virtual std::optional<float> listenerVolume() const;

    // The settings store. Asking for the other kind of a key gives def, as the store does: the
    // driver relies on that to tell int keys from float keys.
    virtual bool hasStore() const { return false; }
    virtual int getInt(std::string_view key, int def) const;
    virtual float getFloat(std::string_view key, float def) const;
    virtual bool hasKey(std::string_view key) const;
    virtual void setInt(std::string_view key, int value);
    virtual void setFloat(std::string_view key, float value);
    virtual void deleteKey(std::string_view key);

    // Outside calls the game made since the last mark().
    virtual void mark() {}
    virtual std::vector<std::string> screenViews() const { return {}; }
    virtual std::map<std::string, int, std::less<>> adCalls() const { return {}; }  // facade call -> count
    virtual std::vector<std::string> openedAddresses() const { return {}; }
    // Adverts shown since the last mark, as "NETWORK KIND" ("primary interstitial", "video video",
    // "primary native banner"), oldest first.
    virtual std::vector<std::string> adShows() const { return {}; }
    // The full-screen advert up now as "NETWORK KIND", empty when none.
    virtual std::string adCard() const { return {}; }
    // Its close mark; empty when it closed, else why not (none up, still counting down).
    virtual std::string closeAdCard() { return "no advert networks in this build"; }

    // Empty on success. Headless builds log that they skipped it and succeed.
    virtual std::string screenshot(const std::string& path);
};

}  // namespace ds
