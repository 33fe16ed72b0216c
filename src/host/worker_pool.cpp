/*
 * Runs queued jobs on a fixed set of threads that share one queue, guarded by one mutex. Enqueue
 * wakes a worker through wake_, and the worker that finishes the last job wakes Drain through
 * idle_. Jobs run outside the lock, so they may enqueue more.
 */
#include "host/worker_pool.h"

#include <exception>
#include <string>

#include "host/log.h"

namespace pw {

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < (threads == 0 ? 1 : threads); ++i) {
        threads_.emplace_back([this] { Run(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so no worker can miss it between testing its condition and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        t.join();
    }
}

void WorkerPool::Enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::Drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Awake with an empty queue means stopping; jobs still queued are run first.
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock as the pop, so Drain never mistakes a job in hand for an
            // idle pool.
            ++busy_;
        }
        // An exception leaving a thread's function would end the whole process.
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("Background job failed: ") + e.what());
        } catch (...) {
            Log::Error("Background job failed");
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (jobs_.empty() && busy_ == 0) {
                idle_.notify_all();
            }
        }
    }
}

}  // namespace pw
