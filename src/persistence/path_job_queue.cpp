#include "persistence/path_job_queue.h"

#include <exception>
#include <optional>
#include <utility>

#include "host/frame_loop.h"
#include "host/log.h"
#include "persistence/threaded_job.h"

namespace pw {

namespace {
void RunCallback(const std::function<void()>& callback) {
    if (!callback) {
        return;
    }
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error(std::string("Background job callback failed: ") + e.what());
    } catch (...) {
        Log::Error("Background job callback failed");
    }
}
}  // namespace

PathJobQueue& PathJobQueue::Shared() {
    static PathJobQueue queue;
    return queue;
}

void PathJobQueue::Submit(const std::string& path, std::shared_ptr<ThreadedJob> job,
                          std::function<void()> callback) {
    FrameLoop& loop = FrameLoop::Current();
    loop.BeginAsyncIo();
    Entry entry{std::move(job), std::move(callback), &loop};
    {
        std::lock_guard lock(mutex_);
        auto& queue = queues_[path];
        queue.push_back(entry);
        if (queue.size() > 1) {
            return;  // started when the one before it finishes
        }
    }
    Launch(path, std::move(entry));
}

void PathJobQueue::Launch(const std::string& path, Entry entry) {
    FrameLoop* loop = entry.loop;
    try {
        entry.job->StartOn(loop->workers(),
                           [this, path, loop, callback = std::move(entry.callback)] {
                               RunCallback(callback);
                               Finished(path, loop);
                           });
    } catch (const std::exception& e) {
        // A job that cannot start must not hold up the ones behind it, nor the frame loop.
        Log::Error(std::string("Background job for ") + path + " not started: " + e.what());
        Finished(path, loop);
    }
}

void PathJobQueue::Finished(const std::string& path, FrameLoop* loop) {
    std::optional<Entry> next;
    {
        std::lock_guard lock(mutex_);
        auto it = queues_.find(path);
        it->second.pop_front();
        if (it->second.empty()) {
            queues_.erase(it);
        } else {
            next = it->second.front();
        }
        // Under the lock: a waiter may destroy the queue as soon as it is released.
        idle_.notify_all();
    }
    if (next) {
        Launch(path, std::move(*next));
    }
    // Last, so a frame that waited for this job sees the next one already under way.
    loop->EndAsyncIo();
}

void PathJobQueue::WaitFor(const std::string& path) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queues_.find(path) == queues_.end(); });
}

void PathJobQueue::WaitForAll() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queues_.empty(); });
}

std::size_t PathJobQueue::Outstanding(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(path);
    return it == queues_.end() ? 0 : it->second.size();
}

}  // namespace pw
