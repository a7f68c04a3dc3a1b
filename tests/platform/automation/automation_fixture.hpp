/*
 * Gives script tests a known world to act on and a host whose effects can be read back. buildTree
 * fills the world, then runText runs a script against it and returns the exit code with the last
 * log line. Calls that a script makes on components are noted in ScriptLevels::calls, while input
 * it sends is noted in the host's lists. The two sides meet in gFakeHost, through which a
 * component's Ad call raises a count in the host. A FakeHost must therefore be alive when such
 * calls are to be counted.
 */
#pragma once
// A small scene tree, two behaviour classes and a host that records what the driver asks of it.
// The classes are registered in script_ref_test.cpp.
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/automation/script_driver.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds::test {

class FakeHost;
// The constructor sets this and the destructor clears it, so keep one FakeHost alive at a time.
// Being inline, it is a single variable for all sources that include this header.
inline FakeHost* gFakeHost = nullptr;

class ScriptLabel : public Behaviour {
    DS_CLASS(ScriptLabel)
    std::string text;
    // Has the same name as ScriptLevels::size. On an object with both components, a bare "size"
    // means the first one added, and "ScriptLabel.size" is needed to reach this one.
    int size = 0;
};
inline void ScriptLabel::describe(ClassInfo<ScriptLabel>& c) {
    c.field("text", &ScriptLabel::text).field("size", &ScriptLabel::size);
}

class ScriptLevels : public Behaviour {
    DS_CLASS(ScriptLevels)
    std::vector<Handle<Object>> levels;
    Handle<ScriptLabel> title;
    Handle<Object> other;
    int size = 0;
    float speed = 0;
    bool on = false;
    std::string mode;
    Vec3 where{0};
    std::vector<float> times;

    // Not registered in describe, so scripts cannot reach it by name; tests read it from C++ to
    // see which calls arrived, in what order and with what converted argument.
    std::vector<std::string> calls;
    void Next() { calls.push_back("Next"); }
    void Jump(int n) { calls.push_back(fmt::format("Jump {}", n)); }
    void Scale(float f) { calls.push_back(fmt::format("Scale {}", f)); }
    void Show(bool b) { calls.push_back(b ? "Show true" : "Show false"); }
    // Writes to the log instead of calls, which gives scripts a line to look for with "expect
    // log".
    void Say(const std::string& s) { log::info("{}", s); }
    // A null object is valid here and is recorded as "Pick none".
    void Pick(Object* o) { calls.push_back("Pick " + (o ? o->path() : std::string("none"))); }
    // Throws so that a test can check that the driver turns an exception into a failed script
    // line.
    void Fail() { throw std::runtime_error("out of levels"); }
    // Defined after FakeHost, because the body needs the complete type.
    void Ad();
};
inline void ScriptLevels::describe(ClassInfo<ScriptLevels>& c) {
    c.field("levels", &ScriptLevels::levels)
        .field("title", &ScriptLevels::title)
        .field("other", &ScriptLevels::other)
        .field("size", &ScriptLevels::size)
        .field("speed", &ScriptLevels::speed)
        .field("on", &ScriptLevels::on)
        .field("mode", &ScriptLevels::mode)
        .field("where", &ScriptLevels::where)
        .field("times", &ScriptLevels::times)
        .method("Next", &ScriptLevels::Next)
        .method("Jump", &ScriptLevels::Jump)
        .method("Scale", &ScriptLevels::Scale)
        .method("Show", &ScriptLevels::Show)
        .method("Say", &ScriptLevels::Say)
        .method("Pick", &ScriptLevels::Pick)
        .method("Fail", &ScriptLevels::Fail)
        .method("Ad", &ScriptLevels::Ad);
}

class FakeHost : public AutomationHost {
public:
    int frames = 0;
    bool advance = true;  // false: a host whose frames never reach the world
    std::vector<std::string> inputs, teleports, views, urls, shown;
    // The transparent comparison lets a string_view be looked up without building a string; the
    // store below uses it too.
    std::map<std::string, int, std::less<>> ads;
    std::string card;
    bool cardClosable = false;
    // A key holds an int or a float, never both. Writing the other kind replaces the value and its
    // kind.
    std::map<std::string, std::variant<int, float>, std::less<>> store;
    std::optional<float> volume;

    FakeHost() { gFakeHost = this; }
    ~FakeHost() override { gFakeHost = nullptr; }

    void runFrame(World& w) override {
        // Counted even when advance is false, so a test can tell frames the driver asked for from
        // frames the world ran.
        ++frames;
        if (advance) w.runFrame(kAutomationFrameTime);
    }
    std::string press(Object& o) override { return record("press " + o.path()); }
    std::string tap(Object& o) override { return record("tap " + o.path()); }
    // The phase is recorded as its enum number, so expected strings hold digits where the script
    // says down, move or up.
    std::string touch(int id, TouchPhase p, float x, float y) override {
        return record(fmt::format("touch {} {} {} {}", id, static_cast<int>(p), x, y));
    }
    std::string key(const std::string& name, bool down) override {
        return record("key " + name + (down ? " down" : " up"));
    }
    std::string setOnline(bool on) override { return record(on ? "online" : "offline"); }
    void teleported(Object& o) override { teleports.push_back(o.path()); }
    std::optional<float> listenerVolume() const override { return volume; }

    bool hasStore() const override { return true; }
    // The kind must match: a key that holds a float gives the default here, with no conversion.
    // getFloat treats an int key the same way.
    int getInt(std::string_view k, int def) const override {
        auto it = store.find(k);
        return it != store.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : def;
    }
    float getFloat(std::string_view k, float def) const override {
        auto it = store.find(k);
        return it != store.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second)
                                                                              : def;
    }
    bool hasKey(std::string_view k) const override { return store.find(k) != store.end(); }
    void setInt(std::string_view k, int v) override { store[std::string(k)] = v; }
    void setFloat(std::string_view k, float v) override { store[std::string(k)] = v; }
    void deleteKey(std::string_view k) override {
        // Searches first because map::erase by key would need a std::string, while find accepts
        // the view. A missing key is left alone.
        if (auto it = store.find(k); it != store.end()) store.erase(it);
    }

    void mark() override {
        views.clear();
        urls.clear();
        ads.clear();
    }
    std::vector<std::string> screenViews() const override { return views; }
    std::map<std::string, int, std::less<>> adCalls() const override { return ads; }
    std::vector<std::string> openedAddresses() const override { return urls; }
    std::vector<std::string> adShows() const override { return shown; }
    std::string adCard() const override { return card; }
    // An empty string means success and any other text is the reason for failure. The missing card
    // is tested first, so cardClosable matters only while a card is up.
    std::string closeAdCard() override {
        if (card.empty()) return "no advert card is up";
        if (!cardClosable) return "the advert card is still counting down";
        card.clear();
        return "";
    }

private:
    // Returns the empty string that stands for success, so input sent to this host never fails.
    std::string record(std::string what) {
        inputs.push_back(std::move(what));
        return "";
    }
};

inline void ScriptLevels::Ad() {
    // Does nothing without a host, so the method may be called in tests that have none.
    if (gFakeHost) ++gFakeHost->ads["Interstitial"];
}

// Canvas ─ Panel ─ Title [label "Level 1"]
//        │       └ Buttons ─ Next, Back
//        └ WinPanel (inactive) ─ Title [label "You win"]
// Manager [levels = Level0, Level1, null; title = Canvas/Panel/Title; label size 7]
// Level0 ─ Road ─ CarStop (at 1, 0, 5)
// Level1 (inactive) ─ Road ─ Lamp, CarStop (at 0, 0, 9)
//                   └ CarStop
// Road ─ Sign                       a root with the name of objects further up
// Keeper ─ Badge                    kept across scenes
struct Tree {
    // The pointers are borrowed from the world and must not be used after it, or the scene that
    // holds them, has gone.
    Object* canvas;
    Object* manager;
    ScriptLevels* levels;
    ScriptLabel* title;
};

inline Tree buildTree(World& w) {
    auto child = [&](Object& parent, const char* name) -> Object& {
        return w.createObject(name, &parent.transform());
    };
    Tree t{};
    t.canvas = &w.createObject("Canvas");
    Object& panel = child(*t.canvas, "Panel");
    Object& title = child(panel, "Title");
    t.title = title.addComponent<ScriptLabel>();
    t.title->text = "Level 1";
    Object& buttons = child(panel, "Buttons");
    child(buttons, "Next");
    child(buttons, "Back");
    Object& win = child(*t.canvas, "WinPanel");
    child(win, "Title").addComponent<ScriptLabel>()->text = "You win";
    win.setActive(false);

    t.manager = &w.createObject("Manager");
    // Added before the label on the same object, and the order matters: lookups by a bare field
    // name take the first component that has it, so "size" finds this one.
    t.levels = t.manager->addComponent<ScriptLevels>();
    t.manager->addComponent<ScriptLabel>()->size = 7;

    Object& level0 = w.createObject("Level0");
    child(child(level0, "Road"), "CarStop").transform().setPosition({1, 0, 5});
    Object& level1 = w.createObject("Level1");
    Object& road1 = child(level1, "Road");
    child(road1, "Lamp");
    child(road1, "CarStop").transform().setPosition({0, 0, 9});
    child(level1, "CarStop");
    // Switches off the whole branch, so the CarStop objects below it are inactive while the one
    // under Level0 stays active.
    level1.setActive(false);
    // The empty third handle gives the list an entry that refers to no object.
    t.levels->levels = {Handle<Object>(&level0), Handle<Object>(&level1), Handle<Object>()};
    t.levels->title = t.title;

    child(w.createObject("Road"), "Sign");
    Object& keeper = w.createObject("Keeper");
    child(keeper, "Badge");
    w.keepAcrossScenes(keeper);
    return t;
}

struct Outcome {
    // Stays -1 until a script has run, a value apart from the driver's 0 for success and 1 for a
    // failed command.
    int code = -1;
    std::string last;  // the last log line written
};

// Runs a script named t.play; marks the log first unless told not to.
inline Outcome runText(World& w, AutomationHost& h, std::string_view text, bool markFirst = true) {
    // Marking here limits the log to this run. A caller that passes false keeps its own earlier
    // lines visible to the script's log expectations.
    if (markFirst) log::mark();
    Outcome o;
    o.code = runScript(w, h, text, "t.play");
    const auto& lines = log::linesSinceMark();
    // Copied, because the next line logged may change the list. With nothing logged, last stays
    // empty.
    if (!lines.empty()) o.last = lines.back();
    return o;
}

}  // namespace ds::test
