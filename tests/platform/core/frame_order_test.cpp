// The frame order is the engine's contract: a probe records every hook over a few frames.
#include <gtest/gtest.h>

#include "platform/core/world.hpp"

using namespace ds;

namespace {

std::vector<std::string>* gTrace = nullptr;

class Probe : public Behaviour {
    DS_CLASS(Probe)
    std::string tag;
    void awake() override { rec("awake"); }
    void onEnable() override { rec("onEnable"); }
    void start() override { rec("start"); }
    void fixedUpdate() override { rec("fixed"); }
    void update() override {
        rec("update");
        if (scheduleNext) {
            scheduleNext = false;
            invoke(&Probe::Ping, 0.f);
        }
    }
    void lateUpdate() override { rec("late"); }
    void onDisable() override { rec("onDisable"); }
    void onDestroy() override { rec("onDestroy"); }
    void Ping() { rec("delayed"); }
    Routine Waiter() {
        for (;;) {
            co_await nextFrame();
            rec("routine");
        }
    }
    bool scheduleNext = false;

    void rec(const std::string& what) {
        if (gTrace) gTrace->push_back(tag + what);
    }
};
void Probe::describe(ClassInfo<Probe>& c) { c.method("Ping", &Probe::Ping); }
DS_REGISTER(Probe)

class InputProbe : public System {
public:
    void input(World&) override { gTrace->push_back("input"); }
    void fixedStep(World&, float) override { gTrace->push_back("physics"); }
    void endOfFrame(World&) override { gTrace->push_back("end"); }
};

}  // namespace

TEST(FrameOrder, HooksRunInTheDocumentedOrderAcrossATimeScaleChange) {
    std::vector<std::string> trace;
    gTrace = &trace;
    World w;
    w.addSystem(std::make_unique<InputProbe>());
    auto& p = w.createWith<Probe>("probe");
    EXPECT_EQ(trace, (std::vector<std::string>{"awake", "onEnable"}));
    trace.clear();

    p.scheduleNext = true;
    p.startRoutine(p.Waiter());
    const float dt = 1.f / 60.f;
    // Frame 0: 1/60 s of scaled time is less than one fixed step. The routine started before
    // this frame waited for "the next frame", which is this one.
    w.runFrame(dt);
    EXPECT_EQ(trace, (std::vector<std::string>{"input", "start", "update", "delayed", "routine", "late", "end"}));
    trace.clear();
    // Frame 1: the accumulator passes 0.02 s: one fixed step, with the physics after it.
    w.runFrame(dt);
    EXPECT_EQ(trace, (std::vector<std::string>{"input", "fixed", "physics", "update", "routine", "late", "end"}));
    trace.clear();
    // At time scale 3 a frame holds 0.05 s plus the 0.0133 s left over: three fixed steps.
    w.setTimeScale(3.f);
    w.runFrame(dt);
    EXPECT_EQ(trace, (std::vector<std::string>{"input", "fixed", "physics", "fixed", "physics", "fixed", "physics", "update",
                                               "routine", "late", "end"}));
    EXPECT_NEAR(w.time().deltaTime, 3.f * dt, 1e-6);
    trace.clear();
    // At time scale 0 nothing fixed runs, the frame steps still do.
    w.setTimeScale(0.f);
    w.runFrame(dt);
    EXPECT_EQ(trace, (std::vector<std::string>{"input", "update", "routine", "late", "end"}));
    EXPECT_EQ(w.time().frameCount, 4u);
    EXPECT_NEAR(w.time().unscaledTime, 4 * dt, 1e-9);
    EXPECT_NEAR(w.time().time, 2 * dt + 3 * dt, 1e-7);
    trace.clear();

    w.destroy(p.object());
    w.runFrame(dt);
    EXPECT_EQ(trace, (std::vector<std::string>{"input", "onDisable", "onDestroy", "end"}));
    gTrace = nullptr;
}

TEST(FrameOrder, FixedStepsPerFrameAreCappedAndTimeScaleOutlivesScenes) {
    std::vector<std::string> trace;
    gTrace = &trace;
    World w;
    w.addSystem(std::make_unique<InputProbe>());
    w.addScene("A", [](World&, Scene&) {});
    w.addScene("B", [](World&, Scene&) {});
    w.loadSceneNow("A");
    w.setTimeScale(100.f);  // 1.67 s of game time a frame: 83 steps are due
    w.runFrame(1.f / 60.f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "physics"), w.time().maxFixedSteps);
    w.loadScene("B");
    w.runFrame(1.f / 60.f);
    EXPECT_EQ(w.activeScene().name(), "B");
    EXPECT_EQ(w.timeScale(), 100.f);
    gTrace = nullptr;
}

TEST(FrameOrder, HeadlessFramesRepeatExactly) {
    auto run = [] {
        std::vector<std::string> trace;
        gTrace = &trace;
        double time = 0;
        {
            World w;
            auto& p = w.createWith<Probe>("p");
            p.startRoutine(p.Waiter());
            for (int i = 0; i < 200; ++i) {
                if (i == 50) w.setTimeScale(0.37f);
                w.runFrame(1.f / 60.f);
            }
            time = w.time().time;
        }
        gTrace = nullptr;
        return std::make_pair(trace, time);
    };
    EXPECT_EQ(run(), run());
}
