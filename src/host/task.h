/*
 * Provides eager coroutine tasks, a hand-completed source for the same tasks, and a one-permit
 * lock. A task's outcome lives in a shared state that outlasts the coroutine's frame; the producer
 * fills in a value or an error and then calls Complete, which posts the suspended awaiters and
 * runs the callbacks. Awaiters are registered by address inside their own suspended frames, so
 * their destructors must unlink them if a frame dies early. No state is guarded by a mutex, so all
 * of it has to be used from a single thread.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/routine.h"

namespace pw {

namespace detail {

class TaskStateBase;

// A coroutine suspended on a task; it unlinks itself if its frame is destroyed first.
struct TaskWaiter {
    std::coroutine_handle<> handle;
    WaitContext ctx;
    // Keeps the state alive while it holds this waiter's address. Null until the coroutine really
    // suspends.
    std::shared_ptr<TaskStateBase> state;
    // Set once the state has dropped this waiter from its list, so the destructor has nothing to
    // unlink.
    bool served = false;
    ~TaskWaiter();
};

class TaskStateBase {
  public:
    bool done = false;
    // Set when someone receives the outcome, or is about to. A fault that nobody observed is
    // logged when the state dies.
    bool observed = false;
    std::exception_ptr error;

    // The pointer is not owned and must stay valid until Complete or RemoveWaiter.
    void AddWaiter(TaskWaiter* w) { waiters_.push_back(w); }
    void RemoveWaiter(TaskWaiter* w) {
        for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
            if (*it == w) {
                waiters_.erase(it);
                return;
            }
        }
    }
    // Runs on the main thread when the task completes (at once when it already has).
    void OnCompleted(std::function<void()> callback) {
        // On a finished task the callback runs inside this call, before it returns to the caller.
        if (done) {
            observed = true;
            callback();
        } else {
            callbacks_.push_back(std::move(callback));
        }
    }
    // The value or error must be stored first, because callbacks run before this returns and may
    // read it. `done` is set ahead of them, so a callback that registers another one has it run at
    // once.
    void Complete() {
        done = true;
        // The lists are moved out before they are walked, so code run from here cannot change them
        // under the loop.
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto* w : waiters) {
            observed = true;
            w->served = true;
            // Waiters are posted, not resumed here, so the completing code does not run their
            // bodies on its own stack.
            Post(w->handle, w->ctx);
        }
        auto callbacks = std::move(callbacks_);
        callbacks_.clear();
        for (auto& cb : callbacks) {
            observed = true;
            cb();
        }
    }
    virtual ~TaskStateBase() {
        if (error && !observed) {
            LogUnobservedTaskFault(error);
        }
    }

  private:
    std::vector<TaskWaiter*> waiters_;
    std::vector<std::function<void()>> callbacks_;
};

inline TaskWaiter::~TaskWaiter() {
    // A waiter that never suspended has no state, and a served one is no longer in the list.
    if (state && !served) {
        state->RemoveWaiter(this);
    }
}

template <class T>
class TaskState : public TaskStateBase {
  public:
    // Empty until the task succeeds, so T needs no default constructor.
    std::optional<T> value;
};

template <>
class TaskState<void> : public TaskStateBase {};

}  // namespace detail

template <class T>
class TaskCompletionSource;

// An asynchronous operation that starts at once (eagerly), whether or not anyone awaits it.
// Several coroutines may await one task; continuations always resume on the main thread, in the
// frame loop. A fault is kept and rethrown to every awaiter.
template <class T = void>
class Task {
  public:
    using State = detail::TaskState<T>;

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        // The body runs up to its first suspension before the caller gets its Task back.
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            // Returning false makes the coroutine suspend fully, and only a suspended frame may be
            // destroyed.
            bool await_ready() noexcept { return false; }
            template <class P>
            void await_suspend(std::coroutine_handle<P> h) noexcept {
                // The order matters: this awaiter and the promise live in the frame, so the state
                // is copied to a local before the frame goes. Completing last means the
                // coroutine's parameters are already destroyed when callbacks run.
                auto state = h.promise().state;
                h.destroy();
                state->Complete();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        // The coroutine still goes on to its final suspension, so a fault completes the task just
        // as a result does.
        void unhandled_exception() { state->error = std::current_exception(); }
        WaitContext Context() const { return {}; }
    };
    struct PromiseValue : PromiseBase {
        template <class U>
        void return_value(U&& v) {
            this->state->value.emplace(std::forward<U>(v));
        }
    };
    struct PromiseVoid : PromiseBase {
        void return_void() {}
    };
    // The language forbids a promise with both return_value and return_void, so the base is chosen
    // by T.
    struct promise_type : std::conditional_t<std::is_void_v<T>, PromiseVoid, PromiseValue> {
        promise_type() {
            detail::TaskFrameCreated(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        ~promise_type() {
            detail::TaskFrameDestroyed(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Called before the body starts, so the Task holds the state even if the body finishes,
        // and its frame is destroyed, without ever suspending.
        Task get_return_object() { return Task(this->state); }
    };

    // Has no state. The three queries below answer false for it, but Result, OnCompleted and
    // co_await need a valid task.
    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    template <class U>
    static Task FromResult(U&& value) requires(!std::is_void_v<T>) {
        auto s = std::make_shared<State>();
        s->value.emplace(std::forward<U>(value));
        // Set directly rather than through Complete, as a state made here cannot have waiters yet.
        s->done = true;
        return Task(s);
    }
    static Task Completed() requires(std::is_void_v<T>) {
        auto s = std::make_shared<State>();
        s->done = true;
        return Task(s);
    }

    bool Valid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    // The result of a completed task; rethrows its fault.
    decltype(auto) Result() const {
        // Does not wait: the task must be completed, or there is no value to return.
        state_->observed = true;
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        if constexpr (!std::is_void_v<T>) {
            // A reference into the shared state, good only while some owner keeps that state
            // alive.
            return static_cast<const T&>(*state_->value);
        }
    }
    void OnCompleted(std::function<void()> callback) const {
        state_->OnCompleted(std::move(callback));
    }
    bool SameAs(const Task& o) const { return state_ == o.state_; }
    std::shared_ptr<detail::TaskStateBase> StateBase() const { return state_; }

    struct Awaiter {
        std::shared_ptr<State> state;
        detail::TaskWaiter waiter;
        // A finished task does not suspend the awaiter, which carries straight on.
        bool await_ready() const noexcept { return state->done; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            waiter.handle = h;
            waiter.ctx = h.promise().Context();
            waiter.state = state;
            // The address is stable because this awaiter sits in the suspended frame until it
            // resumes or is destroyed.
            state->AddWaiter(&waiter);
        }
        decltype(auto) await_resume() {
            state->observed = true;
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            if constexpr (!std::is_void_v<T>) {
                // Copied, not moved, since other awaiters may still read the same value.
                return T(*state->value);
            }
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_, {}}; }

  private:
    friend class TaskCompletionSource<T>;
    std::shared_ptr<State> state_;
};

// The producer side of a task that is not a coroutine (a web request, a host operation).
template <class T = void>
class TaskCompletionSource {
  public:
    TaskCompletionSource() : state_(std::make_shared<typename Task<T>::State>()) {}
    Task<T> GetTask() const { return Task<T>(state_); }
    bool IsCompleted() const { return state_->done; }

    template <class U = T>
    void SetResult(U&& v) requires(!std::is_void_v<T>) {
        // The first outcome wins: after SetResult(1), neither SetResult(2) nor SetException has
        // any effect.
        if (state_->done) {
            return;
        }
        state_->value.emplace(std::forward<U>(v));
        state_->Complete();
    }
    void SetResult() requires(std::is_void_v<T>) {
        if (!state_->done) {
            state_->Complete();
        }
    }
    void SetException(std::exception_ptr e) {
        if (!state_->done) {
            state_->error = e;
            state_->Complete();
        }
    }

  private:
    std::shared_ptr<typename Task<T>::State> state_;
};

// Waits for a task to finish, whatever its outcome, without taking its result.
template <class T>
struct TaskCompletion {
    // A constructor, not an aggregate: g++ 12 destroys aggregate temporaries of a co_await
    // expression twice.
    explicit TaskCompletion(Task<T> t) : task(std::move(t)) {}
    Task<T> task;
    detail::TaskWaiter waiter{};
    bool await_ready() const noexcept { return task.IsCompleted(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        waiter.handle = h;
        waiter.ctx = h.promise().Context();
        waiter.state = task.StateBase();
        waiter.state->AddWaiter(&waiter);
    }
    // Rethrows nothing; the awaiting code can ask its own Task afterwards whether it faulted.
    void await_resume() const noexcept {}
};
template <class T>
TaskCompletion(Task<T>) -> TaskCompletion<T>;

// A one-permit gate for coroutines. The guard releases on every path, faults and destroyed
// frames included; a waiter whose frame is destroyed leaves the queue.
class AsyncLock {
  public:
    class Guard {
      public:
        Guard() = default;
        explicit Guard(AsyncLock* lock) : lock_(lock) {}
        Guard(Guard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
        Guard& operator=(Guard&& o) noexcept {
            if (this != &o) {
                // Gives up its own permit before taking over the other guard's.
                Release();
                lock_ = std::exchange(o.lock_, nullptr);
            }
            return *this;
        }
        ~Guard() { Release(); }
        void Release() {
            if (lock_) {
                // The pointer is cleared before the call, so a second Release or the destructor
                // does nothing.
                std::exchange(lock_, nullptr)->Release();
            }
        }

      private:
        AsyncLock* lock_ = nullptr;
    };

    class Awaiter {
      public:
        explicit Awaiter(AsyncLock* lock) : lock_(lock) {}
        // The queue holds this object's address, so a copy would not be the one that is queued.
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter();
        bool await_ready() {
            // A free lock is taken on the spot, without suspending.
            if (!lock_->locked_) {
                lock_->locked_ = true;
                granted_ = true;
                return true;
            }
            return false;
        }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            handle_ = h;
            ctx_ = h.promise().Context();
            queued_ = true;
            lock_->queue_.push_back(this);
        }
        Guard await_resume() {
            // From here the guard owes the release, and this destructor no longer does.
            taken_ = true;
            return Guard(lock_);
        }

      private:
        friend class AsyncLock;
        AsyncLock* lock_;
        std::coroutine_handle<> handle_;
        WaitContext ctx_;
        bool queued_ = false;
        // Granted but not taken means the permit was handed over and the coroutine has not resumed
        // yet; the destructor must then pass it on.
        bool granted_ = false;
        bool taken_ = false;
    };

    AsyncLock() = default;
    AsyncLock(const AsyncLock&) = delete;
    AsyncLock& operator=(const AsyncLock&) = delete;

    // The awaited guard has to be kept in a variable: a discarded one releases at the end of the
    // statement.
    Awaiter Lock() { return Awaiter(this); }
    bool IsLocked() const { return locked_; }
    std::size_t Waiting() const { return queue_.size(); }

  private:
    void Release();
    // Stays true while the permit passes to the next waiter, so a newcomer cannot slip in between.
    // It turns false only when the queue is empty.
    bool locked_ = false;
    // Oldest first, so permits are granted in the order of asking.
    std::vector<Awaiter*> queue_;
};

}  // namespace pw
