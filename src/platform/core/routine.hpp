#pragma once
// Routines: C++20 coroutines owned by a behaviour, resumed by the frame loop.
//
//   ds::Routine Loading(std::string scene) {
//       co_await ds::seconds(2.5f);   // scaled game time
//       co_await ds::nextFrame();
//       co_await ds::until([this] { return op.done(); });
//   }
//   ... startRoutine(Loading("Main Menu"));
//
// A routine runs at once up to its first wait. It ends when it returns, when it is stopped, and
// when its behaviour's object is deactivated, destroyed or its scene ends; the coroutine frame is
// then destroyed while suspended, so nothing resumes into a dead owner and nothing leaks.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace ds {

class World;

enum class WaitKind { None, Seconds, Frame, Until };

class Routine {
public:
    struct promise_type {
        World* world = nullptr;
        WaitKind wait = WaitKind::None;
        double until = 0;             // game time for Seconds
        std::uint64_t frame = 0;      // the first frame that may end the wait (see detail::frameOf)
        std::function<bool()> cond;   // for Until
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Handle of a started routine, for stopRoutine.
struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const RoutineId&, const RoutineId&) = default;
};

namespace detail {
double gameTimeOf(World* w);
std::uint64_t frameOf(World* w);
}  // namespace detail

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = WaitKind::Seconds;
        p.until = detail::gameTimeOf(p.world) + seconds;
        p.frame = detail::frameOf(p.world);
    }
    void await_resume() const noexcept {}
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = WaitKind::Frame;
        p.frame = detail::frameOf(p.world);
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> cond;
    bool await_ready() const { return cond && cond(); }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = WaitKind::Until;
        p.cond = std::move(cond);
        p.frame = detail::frameOf(p.world);
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds seconds(float s) { return {s}; }
inline WaitFrame nextFrame() { return {}; }
inline WaitUntil until(std::function<bool()> cond) { return {std::move(cond)}; }

}  // namespace ds
