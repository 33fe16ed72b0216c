#include "host/task.h"

#include <algorithm>

namespace pw {

AsyncLock::Awaiter::~Awaiter() {
    if (queued_) {
        std::erase(lock_->queue_, this);
    } else if (granted_ && !taken_) {
        // Handed the permit, but the frame died before it could take it.
        lock_->Release();
    }
}

void AsyncLock::Release() {
    if (queue_.empty()) {
        locked_ = false;
        return;
    }
    Awaiter* next = queue_.front();
    queue_.erase(queue_.begin());
    next->queued_ = false;
    next->granted_ = true;
    detail::Post(next->handle_, next->ctx_);
}

}  // namespace pw
