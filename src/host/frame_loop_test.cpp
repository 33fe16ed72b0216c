/*
 * Drives the frame loop, its routines, tasks and locks through virtual time and checks what
 * happened on which frame. A test puts a small component on an object, points it at local traces
 * or counters, and starts routines that run at once up to their first wait. It then moves time on
 * with RunFrames, RunFor, RunUntil or a direct Step, and compares what the routines wrote. Those
 * locals are reached through raw pointers, so they have to outlive the routines that write to
 * them. RunFor and RunUntil may jump over idle stretches, which is why several tests bound the
 * number of frames run as well as the result.
 */
#include "host/frame_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/task.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

using testing::HostFixture;
using testing::TempDir;

// A component whose routines write what happened when into a shared trace.
class Probe : public Component {
  public:
    // Not owned, and used without a null check: set it before starting Waits, which writes to it
    // in its first line.
    std::vector<std::string>* trace = nullptr;

    // Writes a line before and after one wait, such as "game:start@0" and "game:end@3", where the
    // number is the frame count at that moment. The kind picks the wait, and seconds matters just
    // for kinds 2 and 3. Any other kind waits for nothing, so both lines would carry the same
    // frame. The tag is taken by value because the coroutine still needs it after it has been
    // suspended.
    FrameRoutine Waits(std::string tag, int kind, double seconds) {
        trace->push_back(tag + ":start@" + std::to_string(loop().frameCount()));
        switch (kind) {
            case 0:
                co_await NextFrame{};
                break;
            case 1:
                co_await EndOfFrame{};
                break;
            case 2:
                co_await Seconds{seconds};
                break;
            case 3:
                co_await RealSeconds{seconds};
                break;
        }
        trace->push_back(tag + ":end@" + std::to_string(loop().frameCount()));
    }

    // Waits first, so the exception is raised when the loop resumes the routine and not inside the
    // StartRoutine call.
    FrameRoutine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }

    // Counts before it waits, so the run inside StartRoutine is already one tick and each later
    // frame adds another.
    FrameRoutine Forever(int* ticks) {
        for (;;) {
            ++*ticks;
            co_await NextFrame{};
        }
    }
};

// Counts its lifetime, so tests can see a routine's locals destroyed.
struct Sentinel {
    // Points at the test's own counter, which goes up on construction and down on destruction.
    // Zero therefore means that no locals are left over.
    int* alive;
    explicit Sentinel(int* a) : alive(a) { ++*alive; }
    ~Sentinel() { --*alive; }
};

class Holder : public Component {
  public:
    FrameRoutine HoldsSentinel(int* alive, bool* resumed) {
        // Lives in the coroutine's frame across the wait. Destroying the suspended frame runs its
        // destructor without running the lines after the wait, so alive falls to 0 while resumed
        // stays false.
        Sentinel s(alive);
        co_await Seconds{10};
        *resumed = true;
    }
    // Stores the frame on which the condition let it through, so a test can tell an immediate pass
    // from one made by the loop.
    FrameRoutine WaitsFor(bool* flag, int* frameSeen) {
        // The lambda copies the pointer, not the bool, so each check reads the value the test
        // holds at that moment.
        co_await Until{[flag] { return *flag; }};
        *frameSeen = static_cast<int>(loop().frameCount());
    }
    // Fails, when asked to, after its wait. The fault then has to travel to the parent through a
    // resumed child and not through a plain call.
    FrameRoutine Child(std::vector<std::string>* trace, bool fail) {
        trace->push_back("child-in");
        co_await NextFrame{};
        if (fail) {
            throw std::runtime_error("child failed");
        }
        trace->push_back("child-out");
    }
    // Writes "parent-out" on both paths, which shows that a caught child fault leaves the parent
    // running.
    FrameRoutine Parent(std::vector<std::string>* trace, bool fail) {
        trace->push_back("parent-in");
        try {
            co_await Child(trace, fail);
        } catch (const std::exception& e) {
            trace->push_back(std::string("caught:") + e.what());
        }
        trace->push_back("parent-out");
    }
};

class FrameLoopTest : public HostFixture {};

// Frames last 1/60 s here, so a wait of 0.05 s ends on frame 3. All four starts carry frame 0
// because StartRoutine runs the bodies before any frame. The order of the ends follows the phases
// of a step: next-frame waits before end-of-frame waits, and game time before real time.
TEST_F(FrameLoopTest, WaitsResumeInTheirPhaseAndFrame) {
    std::vector<std::string> trace;
    auto& probe = loop().CreateObject("probe").AddComponent<Probe>();
    probe.trace = &trace;
    probe.StartRoutine(probe.Waits("next", 0, 0));
    probe.StartRoutine(probe.Waits("eof", 1, 0));
    probe.StartRoutine(probe.Waits("game", 2, 0.05));
    probe.StartRoutine(probe.Waits("real", 3, 0.05));
    host().RunFrames(4);
    const std::vector<std::string> expected{"next:start@0", "eof:start@0", "game:start@0",
                                            "real:start@0", "next:end@1",  "eof:end@1",
                                            "game:end@3",   "real:end@3"};
    EXPECT_EQ(trace, expected);
}

// A host that steps by a measured 1/60 s sums doubles: six of them fall a hair short of 0.1.
TEST_F(FrameLoopTest, AWaitOfWholeFramesEndsOnItsLastFrameDespiteRounding) {
    std::vector<std::string> trace;
    auto& probe = loop().CreateObject("probe").AddComponent<Probe>();
    probe.trace = &trace;
    // 0.1 s is 6 frames and 0.5 s is 30, so both should end exactly there although the summed
    // doubles may fall just short. The third wait is longer by 1e-6 s and must take a seventh
    // frame, which keeps the loop's allowance for rounding below a microsecond.
    probe.StartRoutine(probe.Waits("game", 2, 0.1));
    probe.StartRoutine(probe.Waits("real", 3, 0.5));
    probe.StartRoutine(probe.Waits("later", 2, 0.1 + 1e-6));
    for (int i = 0; i < 30; ++i) {
        // Steps the loop directly, so the clocks add up this exact double 30 times.
        loop().Step(1.0 / 60.0);
    }
    const std::vector<std::string> expected{"game:start@0", "real:start@0", "later:start@0",
                                            "game:end@6",   "later:end@7",  "real:end@30"};
    EXPECT_EQ(trace, expected);
}

// At half speed, 1.01 real seconds give about 0.505 s of game time. The real wait of 1 s is over
// by then and the game wait is not, which makes three lines: two starts and one end. Another
// second brings game time to about 1.005 s and the fourth line.
TEST_F(FrameLoopTest, GameTimeFollowsTheTimeScaleAndRealTimeDoesNot) {
    std::vector<std::string> trace;
    auto& probe = loop().CreateObject("probe").AddComponent<Probe>();
    probe.trace = &trace;
    loop().SetTimeScale(0.5f);
    probe.StartRoutine(probe.Waits("game", 2, 1.0));
    probe.StartRoutine(probe.Waits("real", 3, 1.0));
    host().RunFor(1.01);
    ASSERT_EQ(trace.size(), 3u);
    // Matches the start of the line and leaves out the frame number, which does not matter here.
    EXPECT_EQ(trace[2].rfind("real:end", 0), 0u);
    host().RunFor(1.0);
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_NEAR(loop().time(), loop().realtimeSinceStartup() * 0.5, 0.02);
}

// The flag is true from the outset, yet seen is still -1 after StartRoutine. A condition is first
// looked at in the next frame, here frame 1, even when it already holds.
TEST_F(FrameLoopTest, ConditionIsCheckedOncePerFrameFromTheNextFrame) {
    auto& h = loop().CreateObject("h").AddComponent<Holder>();
    bool flag = true;
    int seen = -1;
    h.StartRoutine(h.WaitsFor(&flag, &seen));
    EXPECT_EQ(seen, -1);
    host().RunFrames(1);
    EXPECT_EQ(seen, 1);
}

TEST_F(FrameLoopTest, AStateConditionLetsIdleTimeBeSkippedAPolledOneDoesNot) {
    struct Waiter : Component {
        bool flag = false;
        int seen = -1;
        FrameRoutine State() {
            co_await Until{[this] { return flag; }};
            seen = static_cast<int>(loop().frameCount());
        }
        FrameRoutine Clock(double until) {
            // The clock moves without any routine acting, so nothing would tell the loop that this
            // condition may have changed. The polled form makes it look every frame and rules out
            // skipping.
            co_await UntilPolled{[this, until] { return loop().realtimeSinceStartup() >= until; }};
            seen = static_cast<int>(loop().frameCount());
        }
        FrameRoutine Raise(double after) {
            co_await Seconds{after};
            flag = true;
        }
    };
    auto& w = loop().CreateObject("w").AddComponent<Waiter>();
    w.StartRoutine(w.State());
    w.StartRoutine(w.Raise(3600));
    // Half a second past the timer. The hour before it is idle because the state condition can
    // change only when something runs, so fewer than 10 frames are enough.
    host().RunFor(3600.5);
    EXPECT_GT(w.seen, 0);  // raised by a timer, seen in the same skipped frame
    EXPECT_LT(host().framesRun(), 10u);
    w.StartRoutine(w.Clock(host().now() + 1.0));
    const auto frames = host().framesRun();
    host().RunFor(2);
    // One second of polling at 60 frames a second gives the lower bound. The rest of the two
    // seconds has nothing to poll and may be skipped.
    EXPECT_GE(host().framesRun() - frames, 60u);  // polled every frame
    EXPECT_NEAR(loop().realtimeSinceStartup(), 3602.5, 0.02);
}

// Services wait on each other's readiness in chains: one becomes ready at the end of a frame,
// the next one sees it and becomes ready in turn. An idle skip in between would leave the rest
// of the chain waiting for whatever deadline comes next.
TEST_F(FrameLoopTest, AChainOfStateConditionsIsFollowedBeforeIdleTimeIsSkipped) {
    struct Chain : Component {
        bool first = false, second = false, done = false;
        FrameRoutine First() {
            co_await EndOfFrame{};
            first = true;
        }
        FrameRoutine Second() {
            co_await Until{[this] { return first; }};
            second = true;
        }
        // Waits twice in a row, so it needs the loop to keep stepping after the first condition
        // has been met.
        FrameRoutine Last() {
            co_await Until{[this] { return first; }};
            co_await Until{[this] { return second; }};
            done = true;
        }
        // Gives the loop a far deadline to jump to. If it skipped too early, the chain would
        // finish after about an hour instead of within the first second.
        FrameRoutine Far() { co_await Seconds{3600}; }
    };
    auto& c = loop().CreateObject("chain").AddComponent<Chain>();
    c.StartRoutine(c.Last());
    c.StartRoutine(c.Second());
    c.StartRoutine(c.Far());
    c.StartRoutine(c.First());
    // The limit lies beyond the far deadline, so a chain held up by a skip would still finish and
    // be caught by the check on the time below.
    EXPECT_TRUE(host().RunUntil([&c] { return c.done; }, 7200));
    EXPECT_LT(host().now(), 1.0);

    // With nothing left to follow, idle time is skipped again.
    const auto frames = host().framesRun();
    host().RunFor(3600);
    EXPECT_LT(host().framesRun() - frames, 5u);
}

// Ending the owner must destroy the suspended routine at once: alive is checked before another
// frame runs. The 20 s that follow outlast the routine's 10 s wait, so a timer entry left behind
// would have had its chance to resume it.
TEST_F(FrameLoopTest, RoutineEndsWithItsOwnerAndDestroysItsLocals) {
    struct Case {
        const char* name;
        void (*end)(HostObject&);
    };
    // Lambdas without captures convert to the plain function pointers of Case. The last one acts
    // on the parent, to show that a child's routines end along with its parent's activity.
    const Case cases[] = {
        {"switched off", [](HostObject& o) { o.SetActive(false); }},
        {"destroyed", [](HostObject& o) { o.Destroy(); }},
        {"parent switched off", [](HostObject& o) { o.parent()->SetActive(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& parent = loop().CreateObject("parent");
        auto& obj = loop().CreateObject("owner", &parent);
        auto& h = obj.AddComponent<Holder>();
        int alive = 0;
        bool resumed = false;
        h.StartRoutine(h.HoldsSentinel(&alive, &resumed));
        EXPECT_EQ(alive, 1);
        c.end(obj);
        EXPECT_EQ(alive, 0);
        host().RunFor(20);
        EXPECT_FALSE(resumed);
        EXPECT_EQ(loop().runningRoutines(), 0u);
        // Clears the objects of this case, with one frame for the loop to release them, before the
        // next case creates its own under the same names.
        parent.Destroy();
        host().RunFrames(1);
    }
}

TEST_F(FrameLoopTest, AnInactiveObjectStartsNoRoutine) {
    auto& obj = loop().CreateObject("off");
    auto& h = obj.AddComponent<Holder>();
    obj.SetActive(false);
    int alive = 0;
    bool resumed = false;
    // The refusal shows in the returned id, which is not valid. No sentinel is left alive either,
    // so a refused routine leaves nothing behind.
    EXPECT_FALSE(h.StartRoutine(h.HoldsSentinel(&alive, &resumed)).Valid());
    EXPECT_EQ(alive, 0);
}

TEST_F(FrameLoopTest, AFaultEndsOnlyItsRoutineAndIsLogged) {
    auto& probe = loop().CreateObject("faulty").AddComponent<Probe>();
    int ticks = 0;
    probe.StartRoutine(probe.Throws());
    probe.StartRoutine(probe.Forever(&ticks));
    host().RunFrames(3);
    // One tick from StartRoutine plus one for each of the three frames. The other routine's fault
    // on frame 1 does not disturb the count, though both have the same owner.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(loop().runningRoutines(), 1u);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Routine of faulty failed: boom"));
}

// The awaiting parent resumes once the child has finished or thrown. With fail set, the child's
// exception comes out of the co_await and is caught there, so "child-out" is missing and
// "caught:child failed" takes its place.
TEST_F(FrameLoopTest, AwaitedRoutineRunsAsPartAndPassesItsFault) {
    auto& h = loop().CreateObject("h").AddComponent<Holder>();
    for (bool fail : {false, true}) {
        std::vector<std::string> trace;
        h.StartRoutine(h.Parent(&trace, fail));
        host().RunFrames(2);
        const std::vector<std::string> ok{"parent-in", "child-in", "child-out", "parent-out"};
        const std::vector<std::string> bad{"parent-in", "child-in", "caught:child failed",
                                           "parent-out"};
        EXPECT_EQ(trace, fail ? bad : ok);
    }
    EXPECT_EQ(loop().runningRoutines(), 0u);
}

TEST_F(FrameLoopTest, StoppingARoutineFromItselfTakesEffectAtItsNextWait) {
    struct SelfStopper : Component {
        int after = 0;
        RoutineId id;
        FrameRoutine Run() {
            // Needed before StopRoutine: the id is assigned when StartRoutine returns, and that
            // happens once the body has reached this first wait.
            co_await NextFrame{};
            StopRoutine(id);
            ++after;  // still runs: the frame is live until it suspends
            co_await NextFrame{};
            ++after;
        }
    };
    auto& s = loop().CreateObject("s").AddComponent<SelfStopper>();
    s.id = s.StartRoutine(s.Run());
    host().RunFrames(3);
    // The increment after StopRoutine ran and the one after the second wait did not.
    EXPECT_EQ(s.after, 1);
    EXPECT_EQ(loop().runningRoutines(), 0u);
}

// Time skipped in one frame is not capped at kMaximumDeltaTime, or game time could not reach two
// days in fewer than 20 frames. Four trace lines mean that both waits started and ended.
TEST_F(FrameLoopTest, TwoVirtualDaysOfWaitingTakeFewFramesAndLittleTime) {
    std::vector<std::string> trace;
    auto& probe = loop().CreateObject("probe").AddComponent<Probe>();
    probe.trace = &trace;
    probe.StartRoutine(probe.Waits("game", 2, 2 * 86400.0));
    probe.StartRoutine(probe.Waits("real", 3, 86400.0));
    // Measures the real time the test itself takes, apart from the virtual time of the host.
    const auto wall = std::chrono::steady_clock::now();
    const DateTime before = host().DeviceUtcNow();
    host().RunFor(2 * 86400.0 + 1);
    const auto spent = std::chrono::steady_clock::now() - wall;
    EXPECT_LT(spent, std::chrono::milliseconds(500));
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_LT(host().framesRun(), 20u);
    EXPECT_NEAR((host().DeviceUtcNow() - before).TotalSeconds(), 2 * 86400.0 + 1, 1e-3);
    // The skipped frames land on the deadlines themselves.
    EXPECT_NEAR(loop().time(), 2 * 86400.0 + 1, 1e-3);
}

TEST_F(FrameLoopTest, PausedTimePassesWithoutFramesAndCountsAsRealTime) {
    struct PauseListener : Component {
        std::vector<bool> seen;
        int quits = 0;
        void OnApplicationPause(bool p) override { seen.push_back(p); }
        void OnApplicationQuit() override { ++quits; }
    };
    auto& l = loop().CreateObject("l").AddComponent<PauseListener>();
    host().RunFrames(1);
    const auto frames = host().framesRun();
    host().Pause();
    host().RunFor(3600);
    EXPECT_EQ(host().framesRun(), frames);
    host().Resume();
    // One frame before the pause, the hour away, and one more frame of 1/60 s on resuming.
    EXPECT_NEAR(loop().realtimeSinceStartup(), 3600 + 2.0 / 60, 1e-6);
    // A single frame adds at most 1/3 s of game time, so the two frames stay well below this
    // bound.
    EXPECT_LE(loop().time(), 1.0);  // game time does not jump by the hour away
    host().Quit();
    // Time after quitting must not bring a second quit call, as the count of one below confirms.
    host().RunFor(1);
    EXPECT_EQ(l.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(l.quits, 1);
}

TEST_F(FrameLoopTest, DeviceClockCanBeMovedEvenBackwards) {
    const DateTime start = host().DeviceUtcNow();
    host().SetDeviceUtc(start - TimeSpan::FromDays(1));
    EXPECT_EQ(host().DeviceUtcNow(), start - TimeSpan::FromDays(1));
    host().RunFor(10);
    EXPECT_NEAR((host().DeviceUtcNow() - (start - TimeSpan::FromDays(1))).TotalSeconds(), 10, 0.02);
}

// The first run stops at 30 s, when the wait ends, and not at its limit of 60. The second
// condition never holds, so that run uses up its whole 100 s and ends at 130 with false.
TEST_F(FrameLoopTest, RunUntilStopsAtTheConditionOrTheTimeout) {
    std::vector<std::string> trace;
    auto& probe = loop().CreateObject("probe").AddComponent<Probe>();
    probe.trace = &trace;
    probe.StartRoutine(probe.Waits("game", 2, 30));
    EXPECT_TRUE(host().RunUntil([&] { return trace.size() == 2; }, 60));
    EXPECT_NEAR(host().now(), 30, 1e-6);
    EXPECT_FALSE(host().RunUntil([] { return false; }, 100));
    EXPECT_NEAR(host().now(), 130, 1e-6);
}

TEST_F(FrameLoopTest, TextResourcesLoadOffTheMainThread) {
    const auto dataDir = dir_->path() / "res" / "Data";
    std::filesystem::create_directories(dataDir);
    { std::ofstream(dataDir / "Sample.csv") << "a,b\n1,2\n"; }
    auto options = DefaultOptions();
    options.resourceRoot = (dir_->path() / "res").string();
    // The resource root comes from the host's options, so the loop is built anew with them before
    // anything is loaded.
    Restart(options);
    auto found = loop().LoadTextAsync("Data/Sample");
    auto missing = loop().LoadTextAsync("Data/Nothing");
    // The result is delivered by a frame, so the request cannot be done before one has run.
    EXPECT_FALSE(found->isDone);
    // A single frame is enough only when the loop waits for pending reads before it steps, as
    // SetDeterministicIo describes.
    host().RunFrames(1);
    ASSERT_TRUE(found->isDone);
    EXPECT_FLOAT_EQ(found->progress, 1.0f);
    EXPECT_EQ(found->text, "a,b\n1,2\n");
    ASSERT_TRUE(missing->isDone);
    // A missing resource still completes. The absent text tells it apart from a file that exists
    // and is empty.
    EXPECT_FALSE(missing->text.has_value());
}

// A folder kept elsewhere serves the resources under its name; the others stay under the root.
TEST_F(FrameLoopTest, ResourceFoldersServeTheirPathsFromElsewhere) {
    const auto tables = dir_->path() / "tables";
    const auto root = dir_->path() / "res";
    std::filesystem::create_directories(tables);
    std::filesystem::create_directories(root / "Data");
    // The three files below share a name but differ in content, so the loaded text shows which
    // folder served it. The copy under the root's own Data folder must lose to the mapped one.
    std::filesystem::create_directories(root / "Other");
    { std::ofstream(tables / "Sample.csv") << "moved"; }
    { std::ofstream(root / "Data" / "Sample.csv") << "under the root"; }
    { std::ofstream(root / "Other" / "Sample.csv") << "other"; }
    auto options = DefaultOptions();
    options.resourceRoot = root.string();
    options.resourceFolders["Data"] = tables.string();
    Restart(options);
    auto moved = loop().LoadTextAsync("Data/Sample");
    auto other = loop().LoadTextAsync("Other/Sample");
    // Starts with the letters of the mapped folder but is not a path inside it. The mapping has to
    // match a whole folder name, so this finds nothing.
    auto prefixOnly = loop().LoadTextAsync("DataSample");
    host().RunFrames(1);
    EXPECT_EQ(moved->text, "moved");
    EXPECT_EQ(other->text, "other");
    EXPECT_FALSE(prefixOnly->text.has_value());
}

TEST_F(FrameLoopTest, HostFactsComeFromOptionsAndTheDeviceIdIsKept) {
    auto options = DefaultOptions();
    options.appVersion = "1.2.3";
    options.packageName = "com.example.wheel";
    Restart(options);
    EXPECT_EQ(host().AppVersion(), "1.2.3");
    EXPECT_EQ(host().PackageName(), "com.example.wheel");
    const std::string id = host().DeviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    // A restart on the same data path must give the same id, so it has to be stored and not made
    // up on each run.
    Restart(options);
    EXPECT_EQ(host().DeviceUniqueIdentifier(), id);
    EXPECT_TRUE(host().IsNetworkReachable());
    host().SetNetworkReachable(false);
    EXPECT_FALSE(host().IsNetworkReachable());
    TempDir other;
    // A fresh data path holds no stored id, so a different one is expected.
    options.dataPath = other.str();
    Restart(options);
    EXPECT_NE(host().DeviceUniqueIdentifier(), id);
}

// --- tasks and locks ----------------------------------------------------------------------

class TaskUser : public Component {
  public:
    // Doubles the value, so a test can tell the task's own result from the one given to the
    // source: 21 becomes 42.
    Task<int> Produce(TaskCompletionSource<int>* source) {
        const int v = co_await source->GetTask();
        co_return v * 2;
    }
    Task<> Fails() {
        co_await NextFrame{};
        throw std::runtime_error("task failed");
    }
    // Takes the task by value, so the routine's frame keeps its own handle to the shared result
    // while it waits.
    FrameRoutine Await(Task<int> task, std::vector<int>* out) { out->push_back(co_await task); }
    FrameRoutine AwaitFailing(Task<> task, std::string* out) {
        try {
            co_await task;
            *out = "no error";
        } catch (const std::exception& e) {
            *out = e.what();
        }
    }
    // Temporaries in the awaited expression: a task made on the spot, awaited two ways.
    FrameRoutine AwaitTemporaries(TaskCompletionSource<int>* source, int* got) {
        // Waits for the first task and drops what the await yields, then awaits a second one for
        // its value. Both are temporaries and must last until their await is over.
        co_await TaskCompletion{Produce(source)};
        *got = co_await Produce(source);
    }
    FrameRoutine Locked(AsyncLock* lock, std::vector<std::string>* trace, std::string tag,
                        bool fail) {
        // The guard is a local of the coroutine, so the lock is given back when its frame unwinds,
        // whether by a normal end, a fault or cancellation.
        auto guard = co_await lock->Lock();
        trace->push_back(tag + "+");
        co_await Seconds{1};
        if (fail) {
            throw std::runtime_error("fault inside the lock");
        }
        // Written on a normal end alone. A trace with "A+" and no "A-" means the holder was cut
        // short.
        trace->push_back(tag + "-");
    }
};

class TaskTest : public HostFixture {};

TEST_F(TaskTest, ManyAwaitersGetTheResultOnTheMainThread) {
    auto& u = loop().CreateObject("u").AddComponent<TaskUser>();
    TaskCompletionSource<int> source;
    Task<int> task = u.Produce(&source);  // eager: already waiting on the source
    std::vector<int> got;
    // Both routines hold the same task, so its body runs once and each gets the same 42.
    u.StartRoutine(u.Await(task, &got));
    u.StartRoutine(u.Await(task, &got));
    host().RunFrames(2);
    EXPECT_TRUE(got.empty());
    source.SetResult(21);
    EXPECT_TRUE(got.empty());  // continuations resume in the loop, not inside SetResult
    host().RunFrames(3);
    EXPECT_EQ(got, (std::vector<int>{42, 42}));
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 42);
}

TEST_F(TaskTest, TemporaryTasksCanBeAwaitedDirectly) {
    auto& u = loop().CreateObject("u").AddComponent<TaskUser>();
    TaskCompletionSource<int> source;
    // The result is there before any task asks for it, so the awaits must cope with a source that
    // has already finished.
    source.SetResult(4);
    int got = 0;
    u.StartRoutine(u.AwaitTemporaries(&source, &got));
    host().RunFrames(3);
    EXPECT_EQ(got, 8);
    EXPECT_EQ(loop().runningRoutines(), 0u);
}

TEST_F(TaskTest, AFaultReachesEveryAwaiterAndAnUnobservedOneIsLogged) {
    auto& u = loop().CreateObject("u").AddComponent<TaskUser>();
    std::string a, b;
    auto task = u.Fails();
    u.StartRoutine(u.AwaitFailing(task, &a));
    u.StartRoutine(u.AwaitFailing(task, &b));
    host().RunFrames(3);
    EXPECT_EQ(a, "task failed");
    EXPECT_EQ(b, "task failed");
    {
        // Nothing awaits this task, and the block ends its handle before the log is checked. That
        // leaves its fault with no one to receive it.
        auto ignored = u.Fails();
        host().RunFrames(2);
    }
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Unobserved task fault: task failed"));
}

TEST_F(TaskTest, AwaiterWhoseRoutineEndsIsNotResumed) {
    auto& obj = loop().CreateObject("o");
    auto& u = obj.AddComponent<TaskUser>();
    TaskCompletionSource<int> source;
    std::vector<int> got;
    u.StartRoutine(u.Await(source.GetTask(), &got));
    // Destroys the waiting routine while the source still has a result to deliver. Setting that
    // result afterwards must not resume the destroyed frame, so nothing is added to got.
    obj.SetActive(false);
    source.SetResult(1);
    host().RunFrames(2);
    EXPECT_TRUE(got.empty());
}

// A faults at 1 s and the lock passes to B, so at 1.05 s the trace is "A+", "B+". Destroying B's
// object frees the lock for C, which holds it for a second and ends normally within the next two.
// A's fault leaves C alone although they share a component.
TEST_F(TaskTest, LockServesWaitersInOrderAndReleasesOnFaultAndCancel) {
    auto& a = loop().CreateObject("a").AddComponent<TaskUser>();
    auto& bObj = loop().CreateObject("b");
    auto& b = bObj.AddComponent<TaskUser>();
    AsyncLock lock;
    std::vector<std::string> trace;
    a.StartRoutine(a.Locked(&lock, &trace, "A", true));  // faults while holding it
    b.StartRoutine(b.Locked(&lock, &trace, "B", false));
    a.StartRoutine(a.Locked(&lock, &trace, "C", false));
    // A got the lock at once when it was started, so only B and C are queued.
    EXPECT_EQ(lock.Waiting(), 2u);
    host().RunFor(1.05);
    EXPECT_EQ(trace, (std::vector<std::string>{"A+", "B+"}));
    bObj.Destroy();  // B is cancelled while holding the lock
    host().RunFor(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"A+", "B+", "C+", "C-"}));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.Waiting(), 0u);
}

// B never holds the lock here, it is ended while queued. Its place must go at once, before any
// frame runs, or the lock would later pass to a routine that no longer exists.
TEST_F(TaskTest, WaiterCancelledInTheQueueLeavesIt) {
    auto& a = loop().CreateObject("a").AddComponent<TaskUser>();
    auto& bObj = loop().CreateObject("b");
    auto& b = bObj.AddComponent<TaskUser>();
    AsyncLock lock;
    std::vector<std::string> trace;
    a.StartRoutine(a.Locked(&lock, &trace, "A", false));
    b.StartRoutine(b.Locked(&lock, &trace, "B", false));
    bObj.SetActive(false);
    EXPECT_EQ(lock.Waiting(), 0u);
    host().RunFor(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"A+", "A-"}));
    EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
}  // namespace pw
