/*
 * Drives a scene of objects, components and coroutine routines one frame at a time on a single
 * current loop. Step advances the clocks, then runs input, starts, updates, posted callbacks, due
 * waits, end-of-frame waits and a pending scene load, and finally frees what was destroyed.
 * Coroutines reach the loop through the detail functions, which queue their handles until a later
 * Resume. Lists are moved out or copied before they are walked, because the code they run may add
 * to them. Worker threads hand results over through the queue guarded by crossMutex_.
 */
#include "host/frame_loop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/log.h"
#include "host/screen_space.h"

namespace pw {
namespace {
// Set by the constructor and cleared as the destructor's last act, so coroutine frames destroyed
// during shutdown can still reach the loop.
FrameLoop* g_current = nullptr;

// Rethrowing is how the message is reached from an exception_ptr. The pointer must not be null.
std::string DescribeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
}  // namespace

namespace detail {
void ScheduleGameTime(std::coroutine_handle<> h, WaitContext ctx, double s) {
    FrameLoop::Current().ScheduleGameTime(h, ctx, s);
}
void ScheduleRealTime(std::coroutine_handle<> h, WaitContext ctx, double s) {
    FrameLoop::Current().ScheduleRealTime(h, ctx, s);
}
void ScheduleEndOfFrame(std::coroutine_handle<> h, WaitContext ctx) {
    FrameLoop::Current().ScheduleEndOfFrame(h, ctx);
}
void ScheduleNextFrame(std::coroutine_handle<> h, WaitContext ctx) {
    FrameLoop::Current().ScheduleNextFrame(h, ctx);
}
void ScheduleUntil(std::coroutine_handle<> h, WaitContext ctx, const std::function<bool()>* p,
                   bool polled) {
    FrameLoop::Current().ScheduleUntil(h, ctx, polled, p);
}
void Post(std::coroutine_handle<> h, WaitContext ctx) {
    FrameLoop::Current().PostResume(h, ctx);
}
void RoutineFaulted(RoutineId id, std::exception_ptr error) {
    FrameLoop::Current().OnRoutineEnded(id, error);
}
void RoutineFinished(RoutineId id) {
    FrameLoop::Current().OnRoutineEnded(id, nullptr);
}
void TaskFrameCreated(std::coroutine_handle<> h) {
    // Uses TryCurrent because a task frame may be created or destroyed while no loop exists, where
    // Current would throw.
    if (auto* loop = FrameLoop::TryCurrent()) {
        loop->OnTaskFrame(h, true);
    }
}
void TaskFrameDestroyed(std::coroutine_handle<> h) {
    if (auto* loop = FrameLoop::TryCurrent()) {
        loop->OnTaskFrame(h, false);
    }
}
void LogUnobservedTaskFault(std::exception_ptr error) {
    Log::Error("Unobserved task fault: " + DescribeError(error));
}
}  // namespace detail

FrameLoop::FrameLoop(HostPlatform& platform, std::uint64_t seed)
    : platform_(platform), random_(seed), workers_(2) {
    if (g_current != nullptr) {
        throw std::logic_error("only one frame loop may run at a time");
    }
    g_current = this;
}

FrameLoop::~FrameLoop() {
    // Objects go first so that routines end with their owners, then detached task frames.
    auto roots = std::move(roots_);
    for (auto& r : roots) {
        r->DestroyRecursive();
    }
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].live) {
            FreeSlot(i);
        }
    }
    // OnTaskFrame erases from taskFrames_, so the walk goes over a separate set that such a call
    // cannot disturb.
    auto frames = std::move(taskFrames_);
    taskFrames_.clear();
    for (void* f : frames) {
        std::coroutine_handle<>::from_address(f).destroy();
    }
    // Load jobs capture `this` and post into the loop, so the workers are drained before the rest
    // is torn down.
    workers_.Drain();
    deadComponents_.clear();
    deadObjects_.clear();
    roots.clear();
    g_current = nullptr;
}

FrameLoop& FrameLoop::Current() {
    if (g_current == nullptr) {
        throw std::logic_error("no frame loop is running");
    }
    return *g_current;
}

FrameLoop* FrameLoop::TryCurrent() {
    return g_current;
}

// --- stepping -------------------------------------------------------------------------------

void FrameLoop::Step(double realDelta, bool skipped) {
    // Waiting before the frame starts makes finished loads arrive in this frame's DrainPosted,
    // whatever the timing of the threads.
    if (deterministicIo_) {
        WaitForIo();
        web_.WaitForTransfers();
    }
    inStep_ = true;
    // Whatever runs code during the step sets this again; HasPerFrameWork reads it afterwards to
    // decide whether another frame must follow.
    active_ = false;
    ++frameCount_;
    // After a long stall realtime_ moves by the full delta, but game time by no more than the cap,
    // unless the time was skipped on purpose. Only game time is scaled by timeScale_.
    unscaledDeltaTime_ = skipped ? realDelta : std::min(realDelta, kMaximumDeltaTime);
    realtime_ += realDelta;
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    time_ += deltaTime_;

    pointers_.BeginFrame();
    DispatchInput();
    RunStarts();
    RunUpdates();
    web_.Poll();
    DrainPosted();

    ServeDeferred(ready_);
    ServeDeferred(nextFrame_);
    ServeTimed(gameHeap_, time_);
    ServeTimed(realHeap_, realtime_);
    if (!conditions_.empty()) {
        // Predicates and resumed routines may call ScheduleUntil, which appends to conditions_, so
        // the pass works on a batch. Alive is tested before the predicate because `pred` is a
        // pointer the loop does not own. Conditions from the current frame are kept for the next,
        // and the kept ones go ahead of new ones to preserve their order.
        auto batch = std::move(conditions_);
        conditions_.clear();
        std::vector<Conditional> keep;
        keep.reserve(batch.size());
        for (const auto& c : batch) {
            if (!Alive(c.w)) {
                continue;
            }
            if (c.w.frame != frameCount_ && (*c.pred)()) {
                Resume(c.w);
            } else {
                keep.push_back(c);
            }
        }
        keep.insert(keep.end(), conditions_.begin(), conditions_.end());
        conditions_ = std::move(keep);
    }
    if (!endOfFrame_.empty()) {
        // These waits carry no frame stamp, so one registered earlier in this frame is served now.
        // One registered while the batch runs lands in the emptied list and waits a frame.
        auto batch = std::move(endOfFrame_);
        endOfFrame_.clear();
        for (const auto& w : batch) {
            Resume(w);
        }
    }
    // Loading happens after the routines have run and before the graveyards are emptied, so what
    // the load puts there is released in the same step.
    if (pendingScene_) {
        PerformSceneLoad();
    }
    if (!deadComponents_.empty() || !deadObjects_.empty()) {
        // pendingStarts_ holds raw pointers. Destroyed components have to leave it before the
        // clears below free them, or RunStarts would read freed memory.
        std::erase_if(pendingStarts_, [](Component* c) { return c->destroyed_; });
    }
    deadComponents_.clear();
    deadObjects_.clear();
    inStep_ = false;
}

void FrameLoop::ServeTimed(std::vector<Timed>& heap, double now) {
    std::vector<Timed> later;
    // A wait due within rounding of the clock's sums is due now: eighteen frames of 1/60 s end
    // a 0.3 s wait, not a nineteenth.
    constexpr double kRounding = 1e-9;
    while (!heap.empty() && heap.front().wake <= now + kRounding) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
        // Copied out before Resume, since the routine may schedule again and reallocate the heap.
        // The loop condition also reads the front afresh each time.
        Timed t = heap.back();
        heap.pop_back();
        // Without this, a routine that waits 0 s in a loop would be due again at once and the
        // frame would never end. Such entries are set aside and pushed back after the loop, so
        // they do not hide other due waits beneath them.
        if (t.w.frame == frameCount_) {
            later.push_back(t);  // scheduled during this frame: at the earliest the next one
            continue;
        }
        Resume(t.w);
    }
    for (auto& t : later) {
        heap.push_back(t);
        std::push_heap(heap.begin(), heap.end(), std::greater<>{});
    }
}

// Waits scheduled during this frame are served from the next one.
void FrameLoop::ServeDeferred(std::vector<Waiting>& list) {
    if (list.empty()) {
        return;
    }
    auto batch = std::move(list);
    list.clear();
    std::vector<Waiting> later;
    for (const auto& w : batch) {
        if (w.frame == frameCount_) {
            later.push_back(w);
        } else {
            Resume(w);
        }
    }
    // Held-back waits go in front, because routines resumed above may already have appended newer
    // ones to the list.
    list.insert(list.begin(), later.begin(), later.end());
}

void FrameLoop::DispatchInput() {
    if (input_.empty()) {
        return;
    }
    // Events queued by a handler go into the emptied list and are delivered in the next frame.
    auto batch = std::move(input_);
    input_.clear();
    active_ = true;
    const auto deliver = [](HostObject* target, auto&& call) {
        if (target == nullptr || target->destroyed() || !target->activeInHierarchy()) {
            return;
        }
        for (const auto& c : target->components()) {
            auto* p = dynamic_cast<PointerTarget*>(c.get());
            if (p != nullptr && c->isActiveAndEnabled()) {
                call(*p);
            }
        }
    };
    for (const auto& in : batch) {
        Vec2 at = in.at;
        // An aimed event finds its position now, not when it was queued, so it follows a target
        // that moved in between. It is dropped if the target is gone or inactive.
        if (in.aimed) {
            auto aim = in.aim.lock();
            if (!aim || aim->destroyed() || !aim->activeInHierarchy()) {
                continue;
            }
            at = ScreenPosition(*aim);
        }
        switch (in.event) {
            case PointerEvent::Down: {
                HostObject* target = PointerReceiverAt(*this, at);
                pressed_ =
                    target != nullptr ? target->weak_from_this() : std::weak_ptr<HostObject>{};
                deliver(target, [](PointerTarget& p) { p.OnPointerDown(); });
                break;
            }
            case PointerEvent::Up: {
                // The release goes to the object that took the press, wherever the pointer is now.
                // The lock keeps that object alive during the call, and an object already gone
                // receives nothing.
                auto target = pressed_.lock();
                pressed_.reset();
                deliver(target.get(), [](PointerTarget& p) { p.OnPointerUp(); });
                break;
            }
            case PointerEvent::Release: {
                auto target = pressed_.lock();
                pressed_.reset();
                // Decided before OnPointerUp runs, because that handler may move or destroy
                // objects and change what lies under the pointer.
                const bool over = target != nullptr && PointerReceiverAt(*this, at) == target.get();
                deliver(target.get(), [over](PointerTarget& p) {
                    p.OnPointerUp();
                    if (over) {
                        p.OnPointerClick();
                    }
                });
                break;
            }
            case PointerEvent::Click:
                // Delivers the whole sequence to one receiver and leaves pressed_ alone, so a
                // press already in progress is unaffected.
                deliver(PointerReceiverAt(*this, at), [](PointerTarget& p) {
                    p.OnPointerDown();
                    p.OnPointerUp();
                    p.OnPointerClick();
                });
                break;
        }
    }
}

void FrameLoop::RunStarts() {
    // Repeats until nothing is queued, so components created inside a Start are started in this
    // frame, before the updates. One that is inactive leaves the queue and needs another
    // QueueStart.
    while (!pendingStarts_.empty()) {
        auto batch = std::move(pendingStarts_);
        pendingStarts_.clear();
        for (Component* c : batch) {
            if (c->destroyed_ || c->started_ || !c->isActiveAndEnabled()) {
                continue;
            }
            c->started_ = true;
            c->Start();
        }
    }
}

void FrameLoop::RunUpdates() {
    // Components added during the pass wait for the next frame.
    const std::size_t n = updates_.size();
    // Goes by index because Update may append and reallocate the list. RemoveFromUpdate writes
    // null instead of erasing, so positions hold: if A removes B from A, B, C, then C is still
    // found at index 2. The nulls are swept out after the pass.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updates_[i];
        if (c != nullptr && c->started_) {
            c->Update();
        }
    }
    if (updatesDirty_) {
        std::erase(updates_, nullptr);
        updatesDirty_ = false;
    }
}

void FrameLoop::DrainPosted() {
    {
        // The lock covers just the transfer. Callbacks run without it, so they can call
        // PostFromAnyThread without blocking on themselves.
        std::lock_guard lock(crossMutex_);
        if (!crossPosted_.empty()) {
            posted_.insert(posted_.end(), std::make_move_iterator(crossPosted_.begin()),
                           std::make_move_iterator(crossPosted_.end()));
            crossPosted_.clear();
        }
    }
    if (posted_.empty()) {
        return;
    }
    auto batch = std::move(posted_);
    posted_.clear();
    active_ = true;
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("Posted callback failed: ") + e.what());
        }
    }
}

void FrameLoop::WaitForIo() {
    std::unique_lock lock(crossMutex_);
    ioDone_.wait(lock, [this] { return ioPending_ == 0; });
}

bool FrameLoop::HasPerFrameWork() const {
    // What ran in the last frame may have satisfied a condition or started a wait that the next
    // frame must see.
    if (active_ || !input_.empty() || pointers_.HasWork() || !pendingStarts_.empty() ||
        !ready_.empty() || !nextFrame_.empty() || !endOfFrame_.empty() || !posted_.empty() ||
        pendingScene_ || web_.pending() > 0) {
        return true;
    }
    // Conditions that are not polled do not demand a frame, though Step still tests them whenever
    // one runs.
    for (const auto& c : conditions_) {
        if (c.polled && Alive(c.w)) {
            return true;
        }
    }
    for (const Component* c : updates_) {
        if (c != nullptr && !(c->idleUpdateInterval_ > 0)) {
            return true;
        }
    }
    // The const_cast is there to lock the mutex from a const method.
    auto& self = const_cast<FrameLoop&>(*this);
    std::lock_guard lock(self.crossMutex_);
    return ioPending_ > 0 || !crossPosted_.empty();
}

std::optional<double> FrameLoop::NextDeadline() const {
    std::optional<double> best;
    auto consider = [&](double d) {
        if (!best || d < *best) {
            best = d;
        }
    };
    // Scans the whole heap, because its front may belong to a routine that has ended and must not
    // wake the loop.
    for (const auto& t : realHeap_) {
        if (Alive(t.w)) {
            consider(std::max(0.0, t.wake - realtime_));
        }
    }
    // Converts game time to real time: 2 s left at a scale of 0.5 are 4 s away. At scale 0 game
    // waits cannot come due, and skipping them also avoids dividing by zero.
    if (timeScale_ > 0) {
        for (const auto& t : gameHeap_) {
            if (Alive(t.w)) {
                consider(std::max(0.0, (t.wake - time_) / timeScale_));
            }
        }
    }
    for (const Component* c : updates_) {
        if (c != nullptr && c->idleUpdateInterval_ > 0) {
            consider(c->idleUpdateInterval_);
        }
    }
    return best;
}

// --- routines -------------------------------------------------------------------------------

RoutineId FrameLoop::StartRoutine(Component* owner, FrameRoutine routine) {
    // The loop owns the coroutine frame from here on, and FreeSlot destroys it.
    auto handle = routine.Release();
    if (!handle) {
        return {};
    }
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    auto& slot = slots_[index];
    slot.live = true;
    slot.ended = false;
    slot.running = false;
    slot.root = handle;
    slot.owner = owner;
    ++liveRoutines_;
    // The generation tells apart routines that use the same slot in turn. After slot 3 is freed at
    // generation 5, it holds 6, and waits or ids still carrying 5 are ignored.
    const RoutineId id{index, slot.generation};
    handle.promise().routine = id;
    if (owner != nullptr) {
        owner->routines_.push_back(id);
    }
    // Runs the body up to its first wait before returning, so the returned id may already have
    // ended. The id is stored in the promise and the owner first, because the routine may finish
    // or be stopped during this call. `slot` must not be used afterwards, as slots_ may have
    // grown.
    Resume({handle, id, 0});
    return id;
}

bool FrameLoop::Alive(const Waiting& w) const {
    if (!w.routine.Valid()) {
        return true;
    }
    const auto& slot = slots_[w.routine.index];
    return slot.live && !slot.ended && slot.generation == w.routine.generation;
}

void FrameLoop::Resume(const Waiting& w) {
    // A wait without a routine has no slot to check, so it is resumed unconditionally.
    if (!w.routine.Valid()) {
        active_ = true;
        w.handle.resume();
        return;
    }
    if (!Alive(w)) {
        return;
    }
    active_ = true;
    const std::uint32_t index = w.routine.index;
    // While this is set, StopRoutine and OnRoutineEnded only mark the slot as ended. Destroying a
    // coroutine that is still executing is undefined, so the slot is freed here once resume has
    // returned.
    slots_[index].running = true;
    w.handle.resume();
    // The slot vector may have grown while the routine ran.
    auto& slot = slots_[index];
    slot.running = false;
    if (slot.ended) {
        FreeSlot(index);
    }
}

void FrameLoop::OnRoutineEnded(RoutineId id, std::exception_ptr error) {
    if (!id.Valid() || id.index >= slots_.size()) {
        return;
    }
    auto& slot = slots_[id.index];
    if (!slot.live || slot.generation != id.generation) {
        return;
    }
    if (error) {
        const std::string owner =
            slot.owner != nullptr ? slot.owner->gameObject().name() : std::string("(none)");
        Log::Error("Routine of " + owner + " failed: " + DescribeError(error));
    }
    slot.ended = true;
    if (!slot.running) {
        FreeSlot(id.index);
    }
}

void FrameLoop::StopRoutine(RoutineId id) {
    if (!id.Valid() || id.index >= slots_.size()) {
        return;
    }
    auto& slot = slots_[id.index];
    if (!slot.live || slot.generation != id.generation) {
        return;
    }
    slot.ended = true;
    if (!slot.running) {
        FreeSlot(id.index);
    }
}

bool FrameLoop::IsRoutineRunning(RoutineId id) const {
    return id.Valid() && id.index < slots_.size() && Alive({{}, id, 0});
}

void FrameLoop::FreeSlot(std::uint32_t index) {
    auto& slot = slots_[index];
    if (!slot.live) {
        return;
    }
    // All bookkeeping is finished before the frame is destroyed, since destructors of its locals
    // may call back into the loop. The id is built before the generation rises so that it matches
    // the entry in the owner's list.
    auto root = std::exchange(slot.root, {});
    Component* owner = std::exchange(slot.owner, nullptr);
    const RoutineId id{index, slot.generation};
    slot.live = false;
    slot.ended = false;
    ++slot.generation;
    --liveRoutines_;
    freeSlots_.push_back(index);
    if (owner != nullptr) {
        std::erase(owner->routines_, id);
    }
    // Destroying the frame runs its locals' destructors (lock guards release here).
    if (root) {
        root.destroy();
    }
}

void FrameLoop::ScheduleGameTime(std::coroutine_handle<> h, WaitContext ctx, double seconds) {
    // timedOrder_ numbers the waits as they are scheduled, so two with the same wake time remain
    // distinguishable.
    gameHeap_.push_back({time_ + seconds, timedOrder_++, {h, ctx.routine, Stamp()}});
    std::push_heap(gameHeap_.begin(), gameHeap_.end(), std::greater<>{});
}

void FrameLoop::ScheduleRealTime(std::coroutine_handle<> h, WaitContext ctx, double seconds) {
    realHeap_.push_back({realtime_ + seconds, timedOrder_++, {h, ctx.routine, Stamp()}});
    std::push_heap(realHeap_.begin(), realHeap_.end(), std::greater<>{});
}

void FrameLoop::ScheduleEndOfFrame(std::coroutine_handle<> h, WaitContext ctx) {
    endOfFrame_.push_back({h, ctx.routine});
}

void FrameLoop::ScheduleNextFrame(std::coroutine_handle<> h, WaitContext ctx) {
    nextFrame_.push_back({h, ctx.routine, Stamp()});
}

void FrameLoop::ScheduleUntil(std::coroutine_handle<> h, WaitContext ctx, bool polled,
                              const std::function<bool()>* pred) {
    conditions_.push_back({{h, ctx.routine, Stamp()}, pred, polled});
}

void FrameLoop::PostResume(std::coroutine_handle<> h, WaitContext ctx) {
    ready_.push_back({h, ctx.routine, Stamp()});
}

void FrameLoop::ResumeThisFrame(std::coroutine_handle<> h, WaitContext ctx) {
    // The stamp 0 in place of Stamp() keeps ServeDeferred from holding the wait back, so it
    // resumes in this frame if ready_ has not been served yet.
    ready_.push_back({h, ctx.routine, 0});
}

void FrameLoop::OnTaskFrame(std::coroutine_handle<> h, bool created) {
    if (created) {
        taskFrames_.insert(h.address());
    } else {
        taskFrames_.erase(h.address());
    }
}

// --- posting and resources --------------------------------------------------------------

void FrameLoop::Post(std::function<void()> fn) {
    // Takes no lock, so this is for the loop's own thread; other threads use PostFromAnyThread.
    posted_.push_back(std::move(fn));
}

void FrameLoop::PostFromAnyThread(std::function<void()> fn) {
    std::lock_guard lock(crossMutex_);
    crossPosted_.push_back(std::move(fn));
}

void FrameLoop::BeginAsyncIo() {
    std::lock_guard lock(crossMutex_);
    ++ioPending_;
}

void FrameLoop::EndAsyncIo() {
    {
        std::lock_guard lock(crossMutex_);
        --ioPending_;
    }
    ioDone_.notify_all();
}

std::optional<std::filesystem::path> FindResourceFile(const std::filesystem::path& base) {
    // The exact name is tried first. The extension is appended, not replaced, so "a.b" leads to
    // "a.b.csv". With the error code, a path that cannot be examined counts as not found instead
    // of throwing.
    for (const char* ext : {"", ".csv", ".txt", ".bytes"}) {
        auto candidate = base;
        candidate += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::shared_ptr<const ResourceRequest> FrameLoop::LoadTextAsync(const std::string& path) {
    auto request = std::make_shared<ResourceRequest>();
    BeginAsyncIo();
    workers_.Enqueue([this, request, file = platform_.ResourceFile(path)] {
        std::optional<std::string> text;
        if (const auto found = FindResourceFile(file)) {
            std::ifstream in(*found, std::ios::binary);
            text.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The request is filled in by a posted callback, so it changes on the loop's thread
        // between other steps of a frame. Posting comes before EndAsyncIo; otherwise WaitForIo
        // could return before the result is in the queue. A file that is not found still completes
        // the request, with `text` left empty.
        PostFromAnyThread([request, text = std::move(text)]() mutable {
            request->text = std::move(text);
            request->progress = 1;
            request->isDone = true;
        });
        EndAsyncIo();
    });
    return request;
}

// --- scene graph ------------------------------------------------------------------------

HostObject& FrameLoop::CreateObject(std::string name, HostObject* parent) {
    auto obj = std::make_shared<HostObject>(*this, std::move(name));
    HostObject& ref = *obj;
    if (parent != nullptr) {
        parent->children_.push_back(obj);
        ref.parent_ = parent;
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(std::move(obj));
        ref.activeInHierarchy_ = true;
    }
    return ref;
}

HostObject* FrameLoop::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& r : roots_) {
        if (!r->destroyed() && r->name() == head) {
            if (slash == std::string_view::npos) {
                return r.get();
            }
            // Root names may repeat, so a failed search below one root goes on to the next of the
            // same name.
            if (auto* found = r->Find(path.substr(slash + 1))) {
                return found;
            }
        }
    }
    return nullptr;
}

void FrameLoop::RegisterScene(int index, SceneBuilder builder, std::string name) {
    scenes_[index] = std::move(builder);
    sceneNames_[index] = std::move(name);
}

const std::string& FrameLoop::activeSceneName() const {
    static const std::string none;
    auto it = sceneNames_.find(activeScene_);
    return it != sceneNames_.end() ? it->second : none;
}

void FrameLoop::LoadScene(int index) {
    // Just records the request, so the running frame finishes in the old scene. A second call
    // before then replaces the first.
    pendingScene_ = index;
}

void FrameLoop::PerformSceneLoad() {
    const int index = *pendingScene_;
    // Cleared before the builder runs, so a LoadScene call inside it survives for the next frame.
    // An unknown index leaves the current objects in place.
    pendingScene_.reset();
    auto it = scenes_.find(index);
    if (it == scenes_.end()) {
        Log::Error("Scene " + std::to_string(index) + " is not registered");
        return;
    }
    auto current = roots_;
    for (auto& r : current) {
        if (!r->keptAcrossSceneLoads() && !r->destroyed()) {
            r->Destroy();
        }
    }
    activeScene_ = index;
    ++sceneLoads_;
    // Runs a copy, because the builder may register its own index again and overwrite the stored
    // function.
    auto builder = it->second;
    builder(*this);
}

void FrameLoop::SetPaused(bool paused) {
    if (paused_ == paused) {
        return;
    }
    paused_ = paused;
    auto roots = roots_;
    for (auto& r : roots) {
        r->DispatchPause(paused);
    }
}

void FrameLoop::Quit() {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    auto roots = roots_;
    for (auto& r : roots) {
        r->DispatchQuit();
    }
}

void FrameLoop::QueuePointer(Vec2 screenPoint, PointerEvent event) {
    input_.push_back({screenPoint, {}, false, event});
}

void FrameLoop::QueuePointer(HostObject& target, PointerEvent event) {
    input_.push_back({{}, target.weak_from_this(), true, event});
}

// --- bookkeeping ------------------------------------------------------------------------

void FrameLoop::AddToUpdate(Component* c) {
    if (!c->inUpdateList_) {
        c->inUpdateList_ = true;
        updates_.push_back(c);
    }
}

void FrameLoop::RemoveFromUpdate(Component* c) {
    if (c->inUpdateList_) {
        c->inUpdateList_ = false;
        auto it = std::find(updates_.begin(), updates_.end(), c);
        if (it != updates_.end()) {
            *it = nullptr;
            updatesDirty_ = true;
        }
    }
}

void FrameLoop::QueueStart(Component* c) {
    pendingStarts_.push_back(c);
}

void FrameLoop::Graveyard(std::shared_ptr<HostObject> o) {
    // Holds ownership until the end of Step, so an object destroyed from within its own method is
    // not freed while that method is still running.
    deadObjects_.push_back(std::move(o));
}

void FrameLoop::Graveyard(std::unique_ptr<Component> c) {
    deadComponents_.push_back(std::move(c));
}

std::shared_ptr<HostObject> FrameLoop::TakeRoot(HostObject* o) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it) {
        if (it->get() == o) {
            auto keep = std::move(*it);
            roots_.erase(it);
            return keep;
        }
    }
    return nullptr;
}

void FrameLoop::DetachRoot(HostObject* o) {
    (void)TakeRoot(o);
}

void FrameLoop::AttachRoot(std::shared_ptr<HostObject> o, int index) {
    // A negative index, or one at or past the end, appends.
    if (index < 0 || static_cast<std::size_t>(index) >= roots_.size()) {
        roots_.push_back(std::move(o));
    } else {
        roots_.insert(roots_.begin() + index, std::move(o));
    }
}

}  // namespace pw
