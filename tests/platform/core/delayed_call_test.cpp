/*
 * Checks calls scheduled with invoke: when they fall due, how they are cancelled, and what becomes
 * of them when their object is destroyed or deactivated. Caller declares its methods by name and
 * records what ran. Each test builds its own World, schedules calls on a Caller and then steps
 * frames, because runFrame is what carries out the calls that are due.
 */
#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

using namespace ds;

namespace {

class Caller : public Behaviour {
    DS_CLASS(Caller)
    int fired = 0;
    int firedWith = -1;
    double firedAt = -1;
    void Fire() {
        ++fired;
        firedAt = world().time().unscaledTime;
    }
    void Again() {
        ++fired;
        invoke(&Caller::Again, 0.f);  // schedules itself from inside its own call
    }
    void WithArg(int v) { firedWith = v; }
    void Undeclared() {}
};
// Undeclared is not listed, so invoking it throws ReflectionError although the member pointer
// itself is valid.
void Caller::describe(ClassInfo<Caller>& c) {
    c.method("Fire", &Caller::Fire).method("Again", &Caller::Again).method("WithArg", &Caller::WithArg);
}
DS_REGISTER(Caller)

constexpr float kDt = 1.f / 60.f;

// Rounds to whole frames. In the first case below 0.98 s gives 59 frames, and the remaining 0.04 s
// gives 2 more, so 61 frames or about 1.017 s have passed.
void runFor(World& w, double unscaledSeconds) {
    const int frames = static_cast<int>(unscaledSeconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) w.runFrame(kDt);
}

}  // namespace

TEST(DelayedCall, DueTimeCountsScaledTime) {
    struct Case {
        float scale;
        double notBefore;  // unscaled seconds during which the 1 s call must not run
        double byThen;     // unscaled seconds by which it must have run (0: never)
    };
    // At scale 0.001 one game second takes 1000 real ones. At scale 0 game time stands still, so
    // the call must stay pending however long the frames run.
    for (Case c : {Case{1.f, 0.98, 1.02}, Case{0.001f, 999.9, 1000.05}, Case{0.f, 2000.0, 0.0}}) {
        SCOPED_TRACE(c.scale);
        World w;
        auto& b = w.createWith<Caller>("c");
        w.setTimeScale(c.scale);
        b.invoke(&Caller::Fire, 1.f);
        EXPECT_TRUE(b.isInvoking(&Caller::Fire));
        runFor(w, c.notBefore);
        EXPECT_EQ(b.fired, 0);
        if (c.byThen > 0) {
            runFor(w, c.byThen - c.notBefore);
            EXPECT_EQ(b.fired, 1);
            EXPECT_FALSE(b.isInvoking(&Caller::Fire));
        } else {
            EXPECT_TRUE(b.isInvoking("Fire"));
        }
    }
}

TEST(DelayedCall, CancellationIsPerMethod) {
    World w;
    auto& b = w.createWith<Caller>("c");
    b.invoke(&Caller::Fire, 0.5f);
    // A second pending call of the same method: the cancel below must remove both, while WithArg,
    // due at the same time as the first, still runs.
    b.invoke(&Caller::Fire, 0.7f);
    b.invoke("WithArg", 0.5f, 7);
    b.cancelInvoke(&Caller::Fire);
    EXPECT_FALSE(b.isInvoking(&Caller::Fire));
    EXPECT_TRUE(b.isInvoking("WithArg"));
    runFor(w, 1.0);
    EXPECT_EQ(b.fired, 0);
    EXPECT_EQ(b.firedWith, 7);

    b.invoke(&Caller::Fire, 0.5f);
    b.invoke("WithArg", 0.5f, 8);
    b.cancelInvoke();
    EXPECT_FALSE(b.isInvoking());
}

TEST(DelayedCall, NeverRunsOnADestroyedObjectAndSurvivesDeactivation) {
    World w;
    auto& gone = w.createWith<Caller>("gone");
    auto& hidden = w.createWith<Caller>("hidden");
    gone.invoke(&Caller::Fire, 0.2f);
    hidden.invoke(&Caller::Fire, 0.2f);
    Handle<Caller> h(&gone);
    w.destroy(gone.object());
    hidden.object().setActive(false);
    runFor(w, 0.5);
    EXPECT_FALSE(h);
    // Nothing is left pending: one call went away with its object, the other ran.
    EXPECT_EQ(w.pendingCalls(), 0u);
    EXPECT_EQ(hidden.fired, 1);  // delayed calls go on while the object is inactive
}

TEST(DelayedCall, AHandlerCanRescheduleItselfWithoutLooping) {
    World w;
    auto& b = w.createWith<Caller>("c");
    // A call that reschedules itself with zero delay must wait for the next frame. If it ran again
    // in the same pass, runFrame would never return.
    b.invoke(&Caller::Again, 0.f);
    for (int i = 0; i < 5; ++i) w.runFrame(kDt);
    EXPECT_EQ(b.fired, 5);  // once a frame
}

TEST(DelayedCall, BadNamesAreClearErrors) {
    World w;
    auto& b = w.createWith<Caller>("c");
    EXPECT_THROW(b.invoke("Nope", 1.f), ReflectionError);
    EXPECT_THROW(b.invoke(&Caller::Undeclared, 1.f), ReflectionError);
    try {
        b.invoke("Nope", 1.f);
    } catch (const ReflectionError& e) {
        EXPECT_STREQ(e.what(), "class Caller has no method \"Nope\"");
    }
    // A wrong argument is reported when the call falls due, not silently dropped.
    b.invoke("WithArg", 0.f, std::string("x"));
    // Marked after scheduling, so the count below covers only what this frame logs.
    log::mark();
    w.runFrame(kDt);
    ASSERT_EQ(log::linesSinceMark().size(), 1u);
    EXPECT_EQ(log::linesSinceMark()[0], "c in Caller.WithArg: Caller.WithArg takes an int, got string \"x\"");
}
