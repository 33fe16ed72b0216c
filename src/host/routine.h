#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace pw {

class FrameLoop;

// Identifies a running FrameRoutine in the loop's scheduler; a stale id (the routine ended)
// never resumes anything.
struct RoutineId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    bool Valid() const { return index != UINT32_MAX; }
    bool operator==(const RoutineId&) const = default;
};

// Where a suspended coroutine waits: inside a routine (ends with its owner) or inside a task
// (runs to completion).
struct WaitContext {
    RoutineId routine;
};

namespace detail {
// Schedules `h` in the current loop; implemented by the frame loop.
void ScheduleGameTime(std::coroutine_handle<> h, WaitContext ctx, double seconds);
void ScheduleRealTime(std::coroutine_handle<> h, WaitContext ctx, double seconds);
void ScheduleEndOfFrame(std::coroutine_handle<> h, WaitContext ctx);
void ScheduleNextFrame(std::coroutine_handle<> h, WaitContext ctx);
void ScheduleUntil(std::coroutine_handle<> h, WaitContext ctx, const std::function<bool()>* pred,
                   bool polled);
void Post(std::coroutine_handle<> h, WaitContext ctx);
void RoutineFaulted(RoutineId id, std::exception_ptr error);
void RoutineFinished(RoutineId id);
void TaskFrameCreated(std::coroutine_handle<> h);
void TaskFrameDestroyed(std::coroutine_handle<> h);
void LogUnobservedTaskFault(std::exception_ptr error);
}  // namespace detail

// A routine of a component: started with Component::StartRoutine, resumed by the frame loop, and
// destroyed (locals included) when its owner's host object is switched off or destroyed. Another
// routine may co_await one directly to run it as a part of itself.
class FrameRoutine {
  public:
    struct promise_type {
        RoutineId routine;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        FrameRoutine get_return_object() {
            return FrameRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    return p.continuation;
                }
                if (p.error) {
                    detail::RoutineFaulted(p.routine, p.error);
                } else {
                    detail::RoutineFinished(p.routine);
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        WaitContext Context() const { return {routine}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    FrameRoutine() = default;
    explicit FrameRoutine(Handle h) : h_(h) {}
    FrameRoutine(FrameRoutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    FrameRoutine& operator=(FrameRoutine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    FrameRoutine(const FrameRoutine&) = delete;
    FrameRoutine& operator=(const FrameRoutine&) = delete;
    ~FrameRoutine() { Reset(); }

    Handle Release() { return std::exchange(h_, {}); }

    // Awaited by another coroutine: runs as part of it; its fault passes to the awaiter.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        h_.promise().routine = parent.promise().Context().routine;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() {
        if (h_ && h_.promise().error) {
            std::rethrow_exception(h_.promise().error);
        }
    }

  private:
    void Reset() {
        if (h_) {
            h_.destroy();
            h_ = {};
        }
    }
    Handle h_;
};

// Waits, in the order the frame loop serves them.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleNextFrame(h, h.promise().Context());
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleEndOfFrame(h, h.promise().Context());
    }
    void await_resume() const noexcept {}
};

// Seconds of scaled game time.
struct Seconds {
    double value;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleGameTime(h, h.promise().Context(), value);
    }
    void await_resume() const noexcept {}
};

// Seconds of real time, unaffected by the time scale.
struct RealSeconds {
    double value;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleRealTime(h, h.promise().Context(), value);
    }
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the condition holds; checked once per frame.
// The condition is about game state, which changes only when something else runs: while
// nothing does, an idle stretch may be skipped with the condition still waiting. A condition
// on the clocks alone (or on the outside world) is `UntilPolled`, which keeps every frame.
// g++ 12 destroys temporaries of a co_await expression twice, so the condition may capture
// only pointers and plain values (`[this] { ... }`), which makes that harmless.
template <bool Polled>
struct BasicUntil {
    template <class F>
    requires std::is_invocable_r_v<bool, F&>
    explicit BasicUntil(F condition) : condition(std::move(condition)) {
        static_assert(std::is_trivially_destructible_v<F>,
                      "an Until condition captures only pointers and plain values");
    }
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleUntil(h, h.promise().Context(), &condition, Polled);
    }
    void await_resume() const noexcept {}
};
using Until = BasicUntil<false>;
using UntilPolled = BasicUntil<true>;

}  // namespace pw
