// The frame's passes step over behaviours whose class has no body for a hook and over inactive
// ones; what runs, and in which order, must be what running every hook of every behaviour gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

std::vector<std::string> gCalls;

class OnlyStart : public Behaviour {
public:
    void start() override { gCalls.push_back("OnlyStart.start"); }
};
class OnlyLate : public Behaviour {
public:
    void lateUpdate() override { gCalls.push_back("OnlyLate.late"); }
};
class Ticks : public Behaviour {
public:
    void start() override { gCalls.push_back("Ticks.start"); }
    void fixedUpdate() override { gCalls.push_back("Ticks.fixed"); }
    void update() override { gCalls.push_back("Ticks.update"); }
};
// The hook comes from a base class between it and Behaviour.
class Inherits : public Ticks {};
// Declared private: the compile-time look cannot see it, so it must still be called.
class Hidden : public Behaviour {
    void update() override { gCalls.push_back("Hidden.update"); }
};
// Switches another behaviour on from its own update, ahead of it in the pass.
class Waker : public Behaviour {
public:
    Behaviour* other = nullptr;
    void update() override {
        gCalls.push_back("Waker.update");
        if (other && !other->enabled()) other->setEnabled(true);
    }
};

}  // namespace

TEST(FramePasses, SkippedHooksChangeNothingThatRuns) {
    log::setEcho(false);
    gCalls.clear();
    World w;
    w.setFixedDeltaTime(0.1f);
    w.createObject("a").addComponent<OnlyStart>();
    w.createObject("b").addComponent<OnlyLate>();
    w.createObject("c").addComponent<Inherits>();
    w.createObject("d").addComponent<Hidden>();
    auto& waker = *w.createObject("e").addComponent<Waker>();
    auto* late = w.createObject("f").addComponent<Ticks>();
    late->setEnabled(false);
    waker.other = late;
    Object& off = w.createObject("g");
    off.addComponent<Ticks>();
    off.setActive(false);

    w.runFrame(0.1f);  // one fixed step, then the frame
    const std::vector<std::string> first = {
        "OnlyStart.start", "Ticks.start", "Ticks.fixed",    // the fixed pass starts whoever it reaches
        "Ticks.update", "Hidden.update", "Waker.update",    // c started in the fixed pass
        "Ticks.start", "Ticks.update",                      // f, switched on ahead of it, runs this pass
        "OnlyLate.late"};
    EXPECT_EQ(gCalls, first);
    gCalls.clear();
    w.runFrame(0.1f);
    const std::vector<std::string> second = {"Ticks.fixed", "Ticks.fixed", "Ticks.update", "Hidden.update", "Waker.update",
                                             "Ticks.update", "OnlyLate.late"};
    EXPECT_EQ(gCalls, second);
    gCalls.clear();
    off.setActive(true);
    late->setEnabled(false);
    w.runFrame(0.1f);
    const std::vector<std::string> third = {"Ticks.fixed", "Ticks.start", "Ticks.fixed", "Ticks.update", "Hidden.update",
                                            "Waker.update", "Ticks.update", "Ticks.update", "OnlyLate.late"};
    EXPECT_EQ(gCalls, third);
}
