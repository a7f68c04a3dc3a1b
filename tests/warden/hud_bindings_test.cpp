// Every on-screen control of both modes' HUDs can be reached without a finger: it has a key, and a
// pad button unless the pad's sticks and triggers already do its work.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/control.hpp"
#include "platform/ui/joystick.hpp"
#include "town.hpp"

using warden_test::Town;

namespace {

// Pedals and the walk stick: the pad drives and walks through its left stick and its triggers.
const std::set<std::string> kAnalogOnPad = {
    "Canvas/Hud/CarControls/Left", "Canvas/Hud/CarControls/Right", "Canvas/Hud/CarControls/Brake",
    "Canvas/Hud/CarControls/Gas",  "Canvas/WalkControls/Forward",  "Canvas/WalkControls/Backward",
};

struct Missing {
    std::vector<std::string> noKey, noPad;
};

Missing unbound(ds::Object& root) {
    Missing out;
    auto walk = [&](auto&& self, ds::Object& o) -> void {
        for (ds::Control* c : o.getComponents<ds::Control>()) {
            if (!c->interactable()) continue;  // a gauge, not a control
            const std::string path = o.path();
            const bool analog = kAnalogOnPad.count(path) || dynamic_cast<ds::Joystick*>(c);
            if (c->key == ds::Key::Count && !dynamic_cast<ds::Joystick*>(c)) out.noKey.push_back(path);
            if (c->padButton == ds::PadButton::Count && !analog) out.noPad.push_back(path);
        }
        for (ds::Transform* ch : o.transform().children()) self(self, ch->object());
    };
    walk(walk, root);
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& p : v) s += (s.empty() ? "" : ", ") + p;
    return s;
}

}  // namespace

TEST(HudBindings, EveryControlOfBothHudsHasAKeyAndAPadButton) {
    const struct {
        const char* scene;
        const char* hud;
    } huds[] = {{"TrafficGamePlayMain", "Canvas/Hud"}, {"Game Play", "Canvas"}};
    for (const auto& h : huds) {
        SCOPED_TRACE(h.scene);
        Town t(0, "en", h.scene);
        const Missing m = unbound(t.obj(h.hud));
        EXPECT_TRUE(m.noKey.empty()) << "no key: " << joined(m.noKey);
        EXPECT_TRUE(m.noPad.empty()) << "no pad button: " << joined(m.noPad);
    }
}
