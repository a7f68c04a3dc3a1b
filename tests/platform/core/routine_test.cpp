/*
 * Checks the coroutines a Behaviour runs through startRoutine: how they wait, what ends them, and
 * that their frames are released. Runner's routines log their steps, and some hold a Local, whose
 * count shows whether a coroutine frame still exists. The tests start routines, step frames and
 * compare the steps, gLiveLocals and the World's count of running routines.
 */
#include <gtest/gtest.h>

#include "platform/core/world.hpp"

using namespace ds;

namespace {

// Shared by all tests here, so each must bring it back to 0 or the next one starts with a wrong
// count.
int gLiveLocals = 0;
struct Local {  // counts coroutine frames whose locals are still alive
    Local() { ++gLiveLocals; }
    ~Local() { --gLiveLocals; }
};

class Runner : public Behaviour {
    DS_CLASS(Runner)
    std::vector<std::string> steps;
    bool flag = false;

    Routine Chain() {
        Local keep;
        steps.push_back("begin");
        co_await seconds(0.5f);
        steps.push_back("after 0.5 s");
        co_await nextFrame();
        steps.push_back("next frame");
        co_await until([this] { return flag; });
        steps.push_back("flag");
    }
    Routine Forever() {
        Local keep;
        // Waits far longer than any test here runs, so this routine goes away only when something
        // outside ends it.
        for (;;) co_await seconds(10.f);
    }
    Routine DestroysItself() {
        co_await nextFrame();
        world().destroy(object());
        co_await nextFrame();
        steps.push_back("must not run");
    }
    Routine StopsItself() {
        co_await nextFrame();
        // Stopping from inside does not cut the current step short: the line after it still runs,
        // and the routine ends at its next wait.
        stopAllRoutines();
        steps.push_back("finishes the current step");
        co_await nextFrame();
        steps.push_back("must not run");
    }
    Routine Throws() {
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
};
void Runner::describe(ClassInfo<Runner>&) {}
DS_REGISTER(Runner)

constexpr float kDt = 1.f / 60.f;
void frames(World& w, int n) {
    for (int i = 0; i < n; ++i) w.runFrame(kDt);
}

}  // namespace

TEST(Routine, WaitsForScaledSecondsFramesAndConditions) {
    World w;
    auto& r = w.createWith<Runner>("r");
    r.startRoutine(r.Chain());
    EXPECT_EQ(r.steps, (std::vector<std::string>{"begin"}));  // runs at once to its first wait
    w.setTimeScale(0.5f);
    // At half speed a frame adds 1/120 s, so the 0.5 s wait needs 60 frames and is one short here.
    frames(w, 59);  // 0.49 s of game time
    EXPECT_EQ(r.steps.size(), 1u);
    frames(w, 1);
    EXPECT_EQ(r.steps.size(), 2u);
    frames(w, 1);
    EXPECT_EQ(r.steps.size(), 3u);
    // The condition stays false, so any number of frames leaves the routine where it is.
    frames(w, 10);
    EXPECT_EQ(r.steps.size(), 3u);
    r.flag = true;
    frames(w, 1);
    EXPECT_EQ(r.steps.back(), "flag");
    EXPECT_EQ(w.runningRoutines(), 0u);
    EXPECT_EQ(gLiveLocals, 0);
}

TEST(Routine, EndsWithItsObjectSceneOrDeactivationWithoutLeaking) {
    World w;
    w.addScene("S", [](World&, Scene&) {});
    w.loadSceneNow("S");
    auto& a = w.createWith<Runner>("a");
    auto& b = w.createWith<Runner>("b");
    auto& c = w.createWith<Runner>("c");
    auto& d = w.createWith<Runner>("d");
    a.startRoutine(a.Forever());
    b.startRoutine(b.Forever());
    c.startRoutine(c.Forever());
    d.startRoutine(d.DestroysItself());
    // Three, not four: DestroysItself holds no Local.
    EXPECT_EQ(gLiveLocals, 3);
    w.destroy(a.object());
    b.object().setActive(false);
    frames(w, 3);
    // Only c is left: a was destroyed, b deactivated, and d destroyed its own object.
    EXPECT_EQ(gLiveLocals, 1);
    EXPECT_EQ(w.runningRoutines(), 1u);
    // Reloading the scene that is already active still replaces its objects, and c's routine ends
    // with them.
    w.loadScene("S");
    frames(w, 1);
    EXPECT_EQ(gLiveLocals, 0);
    EXPECT_EQ(w.runningRoutines(), 0u);
}

TEST(Routine, StopFromInsideAndErrorsEndOnlyThatRoutine) {
    World w;
    auto& r = w.createWith<Runner>("r");
    r.startRoutine(r.StopsItself());
    r.startRoutine(r.Throws());
    // The exception from Throws must not escape runFrame, or it would end this test here.
    frames(w, 3);
    EXPECT_EQ(r.steps, (std::vector<std::string>{"finishes the current step"}));
    EXPECT_EQ(w.runningRoutines(), 0u);
    // A routine dropped before it was started never ran and holds nothing.
    { Routine dropped = r.Forever(); }
    EXPECT_EQ(gLiveLocals, 0);
    // Starting on an inactive object is refused.
    r.object().setActive(false);
    EXPECT_FALSE(r.startRoutine(r.Forever()));
    EXPECT_EQ(gLiveLocals, 0);
}
