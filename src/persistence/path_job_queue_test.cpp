#include "persistence/path_job_queue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/log.h"
#include "persistence/threaded_job.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

// A one-shot signal between threads. The wait gives up after a while so that a fault shows as
// a failed expectation instead of a hung test.
class Gate {
  public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

class Trace {
  public:
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::ptrdiff_t At(const std::string& event) {
        auto all = events();
        auto it = std::find(all.begin(), all.end(), event);
        EXPECT_NE(it, all.end()) << event;
        return it - all.begin();
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

// Writes "name+" when it starts and "name-" when it ends; may open a gate when it starts and
// hold until another opens.
class TraceJob : public ThreadedJob {
  public:
    TraceJob(Trace& trace, std::string name, Gate* opens = nullptr, Gate* holdsFor = nullptr)
        : trace_(trace), name_(std::move(name)), opens_(opens), holdsFor_(holdsFor) {}
    void ThreadFunction() override {
        trace_.Add(name_ + "+");
        if (opens_ != nullptr) {
            opens_->Open();
        }
        if (holdsFor_ != nullptr && !holdsFor_->Wait()) {
            trace_.Add(name_ + " gave up waiting");
        }
        trace_.Add(name_ + "-");
    }

  private:
    Trace& trace_;
    std::string name_;
    Gate* opens_;
    Gate* holdsFor_;
};

using PathJobQueueTest = testing::HostFixture;

TEST_F(PathJobQueueTest, AJobForAPathStartsOnlyAfterThePreviousOneAndOtherPathsRunBeside) {
    // The pool has two workers and takes jobs in order. If the second job of "x" went to the
    // pool at once, it would run (and end) while the first one is held, before "y" gets a
    // worker; the first one is held until "y" has started.
    PathJobQueue queue;
    Trace trace;
    Gate yStarted;
    queue.Submit("x", std::make_shared<TraceJob>(trace, "x1", nullptr, &yStarted));
    queue.Submit("x", std::make_shared<TraceJob>(trace, "x2"));
    queue.Submit("y", std::make_shared<TraceJob>(trace, "y1", &yStarted));
    EXPECT_EQ(queue.Outstanding("x"), 2u);
    queue.WaitForAll();
    EXPECT_GT(trace.At("x2+"), trace.At("x1-"));
    EXPECT_LT(trace.At("y1+"), trace.At("x1-"));
    EXPECT_EQ(trace.events().size(), 6u);
    EXPECT_EQ(queue.Outstanding("x"), 0u);
}

TEST_F(PathJobQueueTest, CallbacksRunInOrderAndTheHeadlessLoopWaitsForEveryJob) {
    PathJobQueue queue;
    Trace trace;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "j" + std::to_string(i);
        queue.Submit("x", std::make_shared<TraceJob>(trace, name),
                     [&trace, name] { trace.Add(name + " done"); });
    }
    host().RunFrames(1);
    const auto events = trace.events();
    ASSERT_EQ(events.size(), 90u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(events[3 * i + 2], "j" + std::to_string(i) + " done");
    }
}

TEST_F(PathJobQueueTest, AJobThatCannotStartDoesNotHoldUpTheQueue) {
    PathJobQueue queue;
    Trace trace;
    Gate release;
    auto job = std::make_shared<TraceJob>(trace, "held", nullptr, &release);
    queue.Submit("x", job);
    queue.Submit("y", job);  // still running for "x": refused
    EXPECT_EQ(queue.Outstanding("y"), 0u);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Background job for y not started"));
    release.Open();
    queue.WaitForAll();
    EXPECT_EQ(trace.events(), (std::vector<std::string>{"held+", "held-"}));
    host().RunFrames(1);  // the refused job's outstanding I/O was given back
}

// Notes where and when it ran.
class ProbeJob : public ThreadedJob {
  public:
    std::int32_t tidSeen = 0;
    bool fail = false;
    void ThreadFunction() override {
        tidSeen = trackedTid;
        if (fail) {
            throw std::runtime_error("disk on fire");
        }
    }
};

using ThreadedJobTest = testing::HostFixture;

TEST_F(ThreadedJobTest, RunsOnAWorkerThatItTracksAndCallsBackThere) {
    for (const bool fail : {false, true}) {
        auto job = std::make_shared<ProbeJob>();
        job->fail = fail;
        EXPECT_EQ(job->trackedTid, -1);
        std::promise<std::int32_t> callbackTid;
        job->Start([&] { callbackTid.set_value(static_cast<std::int32_t>(::gettid())); });
        const std::int32_t tid = callbackTid.get_future().get();
        EXPECT_EQ(tid, job->tidSeen) << "fail " << fail;
        EXPECT_NE(tid, static_cast<std::int32_t>(::gettid()));
        EXPECT_EQ(job->trackedTid, -1);
        EXPECT_EQ(Log::Contains(LogLevel::Error, "Background job failed: disk on fire"), fail);
    }
}

TEST_F(ThreadedJobTest, StartingAJobThatIsStillRunningIsRefused) {
    Trace trace;
    Gate release;
    auto job = std::make_shared<TraceJob>(trace, "held", nullptr, &release);
    std::promise<void> done;
    job->Start([&] { done.set_value(); });
    EXPECT_THROW(job->Start({}), std::logic_error);
    release.Open();
    done.get_future().wait();
    loop().workers().Drain();
    std::promise<void> again;
    job->Start([&] { again.set_value(); });  // finished: may run once more
    again.get_future().wait();
}

}  // namespace
}  // namespace pw
