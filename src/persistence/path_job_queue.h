#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pw {

class FrameLoop;
class ThreadedJob;

// Runs background jobs one path at a time: a job for a path starts only once the job queued
// before it for the same path has finished, while jobs for other paths run beside it. Each job
// counts as outstanding I/O of the frame loop it was submitted on until it has finished, so the
// headless loop waits for it before its next frame.
class PathJobQueue {
  public:
    // The queue every file write of the process goes through.
    static PathJobQueue& Shared();

    // Called on the main thread. `callback` runs on the worker after the job.
    void Submit(const std::string& path, std::shared_ptr<ThreadedJob> job,
                std::function<void()> callback = {});

    // Block until every job submitted so far for `path` (or for any path) has finished.
    void WaitFor(const std::string& path);
    void WaitForAll();
    // Jobs for `path` not yet finished, the running one included.
    std::size_t Outstanding(const std::string& path) const;

  private:
    struct Entry {
        std::shared_ptr<ThreadedJob> job;
        std::function<void()> callback;
        FrameLoop* loop;
    };
    void Launch(const std::string& path, Entry entry);
    void Finished(const std::string& path, FrameLoop* loop);

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    // Per path: the running job first, then the waiting ones in order.
    std::map<std::string, std::deque<Entry>> queues_;
};

}  // namespace pw
