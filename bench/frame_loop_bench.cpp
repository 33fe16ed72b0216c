// One idle frame of the loop with 200 components and 200 routines waiting on game time, real
// time, a condition and the end of frame. The peer is the floor of that work done by hand: the
// same virtual calls, predicate calls and coroutine resumptions without a scheduler around them.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "host/frame_loop.h"
#include "host/headless/headless_host.h"

namespace pw {
namespace {

class Ticking : public Component {
  public:
    int ticks = 0;
    bool flag = false;
    void Update() override { ++ticks; }
    FrameRoutine WaitGame() { co_await Seconds{1e9}; }
    FrameRoutine WaitReal() { co_await RealSeconds{1e9}; }
    FrameRoutine WaitCondition() {
        co_await Until{[this] { return flag; }};
    }
    FrameRoutine EveryFrameEnd() {
        for (;;) {
            co_await EndOfFrame{};
        }
    }
};

class Still : public Component {};

void Populate(FrameLoop& loop, bool updating) {
    for (int i = 0; i < 200; ++i) {
        auto& obj = loop.CreateObject("c" + std::to_string(i));
        if (updating) {
            auto& t = obj.AddComponent<Ticking>();
            switch (i % 4) {
                case 0:
                    t.StartRoutine(t.WaitGame());
                    break;
                case 1:
                    t.StartRoutine(t.WaitReal());
                    break;
                case 2:
                    t.StartRoutine(t.WaitCondition());
                    break;
                default:
                    t.StartRoutine(t.EveryFrameEnd());
                    break;
            }
        } else {
            obj.AddComponent<Still>();
        }
    }
}

void BM_IdleFrame(benchmark::State& state) {
    HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-data";
    o.cachePath = "/tmp/pw-bench-cache";
    HeadlessHost host(o);
    Populate(host.loop(), true);
    host.RunFrames(2);
    for (auto _ : state) {
        host.loop().Step(1.0 / 60);
    }
    state.counters["routines"] = static_cast<double>(host.loop().runningRoutines());
}
BENCHMARK(BM_IdleFrame);

void BM_IdleFrameQuietComponents(benchmark::State& state) {
    HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-data";
    o.cachePath = "/tmp/pw-bench-cache";
    HeadlessHost host(o);
    Populate(host.loop(), false);
    host.RunFrames(2);
    for (auto _ : state) {
        host.loop().Step(1.0 / 60);
    }
}
BENCHMARK(BM_IdleFrameQuietComponents);

// --- the hand-written floor -------------------------------------------------------------

struct Bare {
    struct promise_type {
        Bare get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};

Bare Loop() {
    for (;;) {
        co_await std::suspend_always{};
    }
}

struct Virt {
    virtual ~Virt() = default;
    virtual void Update() = 0;
};
struct VirtImpl : Virt {
    int ticks = 0;
    void Update() override { ++ticks; }
};

void BM_HandWrittenFloor(benchmark::State& state) {
    std::vector<std::unique_ptr<Virt>> comps;
    for (int i = 0; i < 200; ++i) {
        comps.push_back(std::make_unique<VirtImpl>());
    }
    bool flag = false;
    std::vector<std::function<bool()>> conditions(50, [&flag] { return flag; });
    std::vector<Bare> frames;
    for (int i = 0; i < 50; ++i) {
        frames.push_back(Loop());
    }
    double gameWake = 1e9, realWake = 1e9, now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        for (auto& c : comps) {
            c->Update();
        }
        benchmark::DoNotOptimize(now >= gameWake || now >= realWake);
        for (auto& c : conditions) {
            benchmark::DoNotOptimize(c());
        }
        for (auto& f : frames) {
            f.h.resume();
        }
    }
    for (auto& f : frames) {
        f.h.destroy();
    }
}
BENCHMARK(BM_HandWrittenFloor);

// Six hours of an idle online game (a cooldown) with three components watching state from their
// Update, as the online game's no-internet listener, tracking manager and the headless player's
// reporter do. Argument 0 is the peer: each Update every frame, so no frame can be skipped;
// 500 lets 0.5 s pass between calls while nothing else runs.
class Watching : public Component {
  public:
    int calls = 0;

  protected:
    void Update() override { ++calls; }
};

void BM_SixIdleHoursWatched(benchmark::State& state) {
    HeadlessOptions o;
    o.dataPath = "/tmp/pw-bench-data";
    o.cachePath = "/tmp/pw-bench-cache";
    HeadlessHost host(o);
    for (int i = 0; i < 3; ++i) {
        auto& w = host.loop().CreateObject("w" + std::to_string(i)).AddComponent<Watching>();
        w.SetIdleUpdateInterval(static_cast<double>(state.range(0)) / 1000.0);
        w.SetUpdateEnabled(true);
    }
    host.RunFrames(2);
    const auto before = host.framesRun();
    for (auto _ : state) {
        host.RunFor(6 * 3600.0);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(host.framesRun() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SixIdleHoursWatched)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pw

BENCHMARK_MAIN();
