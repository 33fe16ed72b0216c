#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pw {

// A small fixed pool of worker threads for storage and decoding work off the main thread.
class WorkerPool {
  public:
    explicit WorkerPool(unsigned threads = 2);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Finishes the queued jobs, then joins.
    ~WorkerPool();

    void Enqueue(std::function<void()> job);
    // Blocks until every job queued so far has run.
    void Drain();

  private:
    void Run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    unsigned busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace pw
