#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace pw {

class WorkerPool;

// Background work on the frame loop's worker pool. A job keeps itself alive while queued and
// running, so it must be owned by a shared_ptr when started.
class ThreadedJob : public std::enable_shared_from_this<ThreadedJob> {
  public:
    ThreadedJob() = default;
    ThreadedJob(const ThreadedJob&) = delete;
    ThreadedJob& operator=(const ThreadedJob&) = delete;
    virtual ~ThreadedJob() = default;

    // Runs on the worker thread after ThreadFunction, also when that failed.
    std::function<void()> Callback;
    // The worker thread's id while the job runs, -1 otherwise.
    std::atomic<std::int32_t> trackedTid{-1};

    // Queues the job on the current frame loop's worker pool. A job runs once at a time:
    // starting it again before its callback returned is refused.
    virtual void Start(std::function<void()> callback);
    virtual void ThreadFunction() = 0;

    // Queues the job on a given pool; for chaining from worker threads, which must not reach
    // for the frame loop.
    void StartOn(WorkerPool& pool, std::function<void()> callback);

  private:
    void Run();
    std::atomic<bool> queued_{false};
};

}  // namespace pw
