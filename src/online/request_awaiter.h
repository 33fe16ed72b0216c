#pragma once

#include <coroutine>
#include <memory>
#include <utility>

#include "host/frame_loop.h"
#include "host/web_request.h"

namespace pw::Online {

// Lets a coroutine wait for a sent web request: it registers one continuation with the host's
// request operation and runs it once, on the main thread, when the host reports the request
// done. A waiter whose frame is destroyed first (its routine's owner went away) is never resumed.
class RequestAwaiter {
  public:
    explicit RequestAwaiter(std::shared_ptr<WebRequestOperation> operation)
        : operation_(std::move(operation)) {}
    RequestAwaiter(const RequestAwaiter&) = delete;
    RequestAwaiter& operator=(const RequestAwaiter&) = delete;
    ~RequestAwaiter() {
        if (alive_) {
            *alive_ = false;
        }
    }

    bool await_ready() const noexcept { return operation_->isDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        alive_ = std::make_shared<bool>(true);
        operation_->OnCompleted(
            [alive = alive_, h = std::coroutine_handle<>(h), ctx = h.promise().Context()] {
                if (*alive) {
                    FrameLoop::Current().ResumeThisFrame(h, ctx);
                }
            });
    }
    void await_resume() const noexcept {}

  private:
    std::shared_ptr<WebRequestOperation> operation_;
    std::shared_ptr<bool> alive_;
};

}  // namespace pw::Online
