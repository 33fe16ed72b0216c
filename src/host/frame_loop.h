#pragma once

#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/host_object.h"
#include "host/host_platform.h"
#include "host/pointer_input.h"
#include "host/random.h"
#include "host/routine.h"
#include "host/web_request.h"
#include "host/worker_pool.h"

namespace pw {

// A read-only text resource being loaded off the main thread.
struct ResourceRequest {
    bool isDone = false;
    float progress = 0;
    std::optional<std::string> text;  // none when the resource does not exist
};

// The file of a resource named without its extension, as the game asks for it ("Data/Items"
// is "Data/Items", ".csv", ".txt" or ".bytes"); none when there is no such file.
std::optional<std::filesystem::path> FindResourceFile(const std::filesystem::path& base);

// Receives pointer input dispatched to its object (buttons and the like).
class PointerTarget {
  public:
    virtual ~PointerTarget() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
};

// Lets a component that takes presses turn some of them away by their point, as an overlay
// with a cut-out lets the presses in the cut-out through to what lies below.
class RaycastFilter {
  public:
    virtual ~RaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vec2 screen) const = 0;
};

// Steps every component and routine once per frame, on the main thread, in a fixed order:
// clocks, input, Start, Update, posted completions, routine waits (next frame, game time, real
// time, conditions), end-of-frame waits, scene load, release of destroyed objects.
class FrameLoop {
  public:
    using SceneBuilder = std::function<void(FrameLoop&)>;

    explicit FrameLoop(HostPlatform& platform, std::uint64_t seed = 1);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;
    ~FrameLoop();

    // The loop of this process; game code reaches the host through it.
    static FrameLoop& Current();
    static FrameLoop* TryCurrent();

    HostPlatform& platform() const { return platform_; }
    Random& random() { return random_; }

    // One frame. `realDelta` is the real time since the previous frame; an idle stretch may be
    // stepped in one frame (`skipped`), and then game time is not capped.
    void Step(double realDelta, bool skipped = false);

    // --- clocks
    std::uint64_t frameCount() const { return frameCount_; }
    double time() const { return time_; }            // scaled game time
    double deltaTime() const { return deltaTime_; }  // scaled
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double realtimeSinceStartup() const { return realtime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    // A single frame never advances game time by more than this, unless it skips idle time.
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

    // --- screen
    Vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size) { screenSize_ = size; }
    float canvasScaleFactor() const { return canvasScale_; }
    void SetCanvasScaleFactor(float f) { canvasScale_ = f; }

    // --- scene graph
    HostObject& CreateObject(std::string name, HostObject* parent = nullptr);
    const std::vector<std::shared_ptr<HostObject>>& roots() const { return roots_; }
    HostObject* Find(std::string_view path) const;
    // `name` is the scene's name as the game's checks know it ("" when none asks).
    void RegisterScene(int index, SceneBuilder builder, std::string name = "");
    // Replaces the scene at the end of this frame (or the next, called outside a frame).
    void LoadScene(int index);
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeSceneName() const;
    std::uint64_t sceneLoads() const { return sceneLoads_; }

    // --- application lifecycle
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    void Quit();
    bool quitting() const { return quitting_; }

    // --- input
    // A press lands on what lies topmost at its point when it is dispatched; a release goes to
    // what the press landed on. Release is a pointer let go at its point: the release, and a
    // click as well when the point still reaches what the press landed on.
    enum class PointerEvent { Down, Up, Click, Release };
    void QueuePointer(Vec2 screenPoint, PointerEvent event);
    // Aimed at the middle of `target` as it lies when dispatched; dropped when the target is
    // gone or switched off by then.
    void QueuePointer(HostObject& target, PointerEvent event);
    // The touches and the mouse as the game polls them; they change at the input step.
    PointerInput& pointers() { return pointers_; }
    const PointerInput& pointers() const { return pointers_; }

    // --- resources and threads
    std::shared_ptr<const ResourceRequest> LoadTextAsync(const std::string& path);
    WorkerPool& workers() { return workers_; }
    // Web requests; their completions are reported with the posted ones.
    WebClient& web() { return web_; }
    // From any thread: runs `fn` on the main thread in the next frame.
    void PostFromAnyThread(std::function<void()> fn);
    // Runs `fn` on the main thread in the next frame.
    void Post(std::function<void()> fn);
    // Off-thread work the loop waits on: counted from Begin to the posted completion.
    void BeginAsyncIo();
    void EndAsyncIo();
    // Waits for off-thread work started in earlier frames before stepping, so a headless run is
    // the same frame for frame; a real host leaves it off.
    void SetDeterministicIo(bool on) { deterministicIo_ = on; }

    // --- scheduling (used by the awaitables and components)
    RoutineId StartRoutine(Component* owner, FrameRoutine routine);
    void StopRoutine(RoutineId id);
    bool IsRoutineRunning(RoutineId id) const;
    std::size_t runningRoutines() const { return liveRoutines_; }

    // Whether the next frame has work regardless of time; when false, nothing happens until
    // NextDeadline() (in real seconds from now, or none), so a host may skip to it.
    bool HasPerFrameWork() const;
    std::optional<double> NextDeadline() const;

    // Internal hooks of the scheduler.
    void ScheduleGameTime(std::coroutine_handle<> h, WaitContext ctx, double seconds);
    void ScheduleRealTime(std::coroutine_handle<> h, WaitContext ctx, double seconds);
    void ScheduleEndOfFrame(std::coroutine_handle<> h, WaitContext ctx);
    void ScheduleNextFrame(std::coroutine_handle<> h, WaitContext ctx);
    void ScheduleUntil(std::coroutine_handle<> h, WaitContext ctx, bool polled,
                       const std::function<bool()>* pred);
    void PostResume(std::coroutine_handle<> h, WaitContext ctx);
    // Resumes `h` with the routine waits of the current frame (next frame outside one): for
    // completions reported before those waits are served.
    void ResumeThisFrame(std::coroutine_handle<> h, WaitContext ctx);
    void OnRoutineEnded(RoutineId id, std::exception_ptr error);
    void OnTaskFrame(std::coroutine_handle<> h, bool created);

    // Component bookkeeping.
    void AddToUpdate(Component* c);
    void RemoveFromUpdate(Component* c);
    void QueueStart(Component* c);
    void Graveyard(std::shared_ptr<HostObject> o);
    void Graveyard(std::unique_ptr<Component> c);
    void DetachRoot(HostObject* o);
    void AttachRoot(std::shared_ptr<HostObject> o, int index = -1);
    std::shared_ptr<HostObject> TakeRoot(HostObject* o);

  private:
    struct RoutineSlot {
        std::uint32_t generation = 0;
        bool live = false;
        bool running = false;
        bool ended = false;
        FrameRoutine::Handle root;
        Component* owner = nullptr;
    };
    struct Waiting {
        std::coroutine_handle<> handle;
        RoutineId routine;
        std::uint64_t frame = 0;  // the frame that scheduled it
    };
    struct Timed {
        double wake;
        std::uint64_t order;  // earlier waits first among equal wake times
        Waiting w;
        bool operator>(const Timed& o) const {
            return wake != o.wake ? wake > o.wake : order > o.order;
        }
    };
    struct Conditional {
        Waiting w;
        const std::function<bool()>* pred;
        bool polled;
    };

    bool Alive(const Waiting& w) const;
    void Resume(const Waiting& w);
    void ServeTimed(std::vector<Timed>& heap, double now);
    void ServeDeferred(std::vector<Waiting>& list);
    std::uint64_t Stamp() const { return inStep_ ? frameCount_ : 0; }
    void FreeSlot(std::uint32_t index);
    void PerformSceneLoad();
    void DispatchInput();
    void RunUpdates();
    void RunStarts();
    void DrainPosted();
    void WaitForIo();

    HostPlatform& platform_;
    Random random_;
    WorkerPool workers_;
    WebClient web_;

    std::uint64_t frameCount_ = 0;
    double time_ = 0, deltaTime_ = 0, unscaledDeltaTime_ = 0, realtime_ = 0;
    float timeScale_ = 1;
    int targetFrameRate_ = -1;
    Vec2 screenSize_{1080, 1920};
    float canvasScale_ = 1;
    bool paused_ = false;
    bool quitting_ = false;
    bool inStep_ = false;
    bool active_ = false;  // the last frame resumed or called something: state may have moved

    std::vector<std::shared_ptr<HostObject>> roots_;
    std::unordered_map<int, SceneBuilder> scenes_;
    std::unordered_map<int, std::string> sceneNames_;
    int activeScene_ = -1;
    std::optional<int> pendingScene_;
    std::uint64_t sceneLoads_ = 0;
    std::vector<std::shared_ptr<HostObject>> deadObjects_;
    std::vector<std::unique_ptr<Component>> deadComponents_;

    std::vector<Component*> updates_;
    bool updatesDirty_ = false;
    std::vector<Component*> pendingStarts_;

    struct Input {
        Vec2 at;
        std::weak_ptr<HostObject> aim;
        bool aimed;
        PointerEvent event;
    };
    std::vector<Input> input_;
    PointerInput pointers_;
    std::weak_ptr<HostObject> pressed_;  // what the last press landed on, until its release

    std::vector<RoutineSlot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t liveRoutines_ = 0;
    std::vector<Timed> gameHeap_, realHeap_;
    std::uint64_t timedOrder_ = 0;
    std::vector<Waiting> nextFrame_, endOfFrame_, ready_;
    std::vector<Conditional> conditions_;
    std::vector<std::function<void()>> posted_;
    std::unordered_set<void*> taskFrames_;

    std::mutex crossMutex_;
    std::vector<std::function<void()>> crossPosted_;
    std::condition_variable ioDone_;
    int ioPending_ = 0;  // guarded by crossMutex_
    bool deterministicIo_ = false;
};

}  // namespace pw
