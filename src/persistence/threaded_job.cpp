/*
 * Hands a job to a worker pool and runs it there. Starting claims the job through an atomic flag
 * and queues it; the worker then runs the work, releases the flag and calls the callback on the
 * same thread. Exceptions from either step are logged and go no further.
 */
#include "persistence/threaded_job.h"

#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "host/frame_loop.h"
#include "host/log.h"
#include "host/worker_pool.h"

namespace pw {

void ThreadedJob::Start(std::function<void()> callback) {
    StartOn(FrameLoop::Current().workers(), std::move(callback));
}

void ThreadedJob::StartOn(WorkerPool& pool, std::function<void()> callback) {
    // The exchange tests and claims in one step, so two racing starts cannot both pass. A refused
    // start throws before Callback is touched.
    if (queued_.exchange(true)) {
        throw std::logic_error("a threaded job was started while it was still queued or running");
    }
    Callback = std::move(callback);
    trackedTid = -1;
    pool.Enqueue([self = shared_from_this()] { self->Run(); });
}

void ThreadedJob::Run() {
    trackedTid = static_cast<std::int32_t>(::gettid());
    // Whatever the work does, the callback must run: callers chain further work and count
    // outstanding I/O on it.
    try {
        ThreadFunction();
    } catch (const std::exception& e) {
        Log::Error(std::string("Background job failed: ") + e.what());
    } catch (...) {
        Log::Error("Background job failed");
    }
    // Copied before queued_ is released, because from then on a new start may overwrite Callback.
    auto callback = Callback;
    trackedTid = -1;
    queued_ = false;
    if (callback) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("Background job callback failed: ") + e.what());
        } catch (...) {
            Log::Error("Background job callback failed");
        }
    }
}

}  // namespace pw
