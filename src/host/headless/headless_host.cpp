#include "host/headless/headless_host.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "host/file_url.h"
#include "host/headless/cpu_render_target.h"
#include "host/local_device.h"
#include "host/log.h"
#include "host/screen_space.h"

namespace pw {

// Rows lie one spacing apart, the first half a spacing in, and alternate in direction. From (0, 0)
// to (10, 10) with spacing 4 the rows are y = 2, 6 and 10: right, left, right. An area lower than
// half a spacing gives an empty path.
std::vector<Vec2> ZigzagPath(Vec2 min, Vec2 max, float spacing) {
    std::vector<Vec2> path;
    // A spacing of zero or less would never carry y past the end.
    if (spacing <= 0 || max.x < min.x || max.y < min.y) {
        return path;
    }
    bool rightward = true;
    for (float y = min.y + spacing / 2; y <= max.y; y += spacing) {
        path.push_back({rightward ? min.x : max.x, y});
        path.push_back({rightward ? max.x : min.x, y});
        rightward = !rightward;
    }
    return path;
}

std::filesystem::path HeadlessHost::ResourceFile(const std::string& path) const {
    return MappedResourceFile(options_.resourceRoot, options_.resourceFolders, path);
}

// The order matters: the data folder must be settled and created before the device id is loaded
// from it, and the id picks the scenario.
HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {
    if (options_.dataPath.empty()) {
        options_.dataPath = (std::filesystem::temp_directory_path() / "prizewheel-data").string();
    }
    if (options_.cachePath.empty()) {
        options_.cachePath = (std::filesystem::temp_directory_path() / "prizewheel-cache").string();
    }
    std::filesystem::create_directories(options_.dataPath);
    std::filesystem::create_directories(options_.cachePath);
    // At least one nanosecond, so that each frame moves the clock.
    frameNs_ = std::max<std::int64_t>(1, ToNs(options_.frameDelta));
    deviceId_ = LoadOrCreateDeviceId(options_.dataPath);
    if (options_.echoLog) {
        Log::SetSink([](LogLevel level, std::string_view text) {
            std::fprintf(stderr, "[%s] %.*s\n", Log::LevelName(level),
                         static_cast<int>(text.size()), text.data());
        });
    }
    loop_ = std::make_unique<FrameLoop>(*this, options_.seed);
    loop_->SetDeterministicIo(true);
    LoadSdkScenario(SdkScenario::ForDevice(deviceId_));
}

void HeadlessHost::LoadSdkScenario(const SdkScenario& scenario) {
    attribution_.SetScenario(scenario.attribution, scenario.advertisingId,
                             scenario.mediationInitializedAfterSeconds);
    push_.SetScenario(scenario.push);
    ads_.SetScenario(scenario.ads);
    if (scenario.offerwall) {
        offerwall_.SetScenario(*scenario.offerwall);
    }
    for (const auto& change : scenario.network) {
        // The target state is copied into the callback, so the scenario need not outlive this
        // call, but the host must still exist when it fires.
        AfterRealSeconds(change.atSeconds,
                         [this, to = change.reachability] { reachability_ = to; });
    }
}

HeadlessHost::~HeadlessHost() {
    // The loop holds a reference to this host, so it goes first, while the other members are alive
    // and the log sink is still set.
    loop_.reset();
    if (options_.echoLog) {
        Log::SetSink(nullptr);
    }
}

std::int64_t HeadlessHost::ToNs(double s) const {
    return static_cast<std::int64_t>(std::llround(s * 1e9));
}

DateTime HeadlessHost::DeviceUtcNow() const {
    // TimeSpan counts units of 100 ns, so one simulated second is 10,000,000 of them.
    return options_.startUtc + deviceOffset_ + TimeSpan(nowNs_ / 100);
}

// Only the offset changes, so the device clock can jump either way while nowNs_, which times the
// frames, is untouched.
void HeadlessHost::SetDeviceUtc(DateTime utc) {
    deviceOffset_ = utc - (options_.startUtc + TimeSpan(nowNs_ / 100));
}

// Runs one frame, stretched over idle time if allowed. With 16 ms frames, a deadline 2 s off and a
// limit of 500 ms, it is one skipped frame of 500 ms. A normal frame ignores the limit, so a run
// may end up to a frame late.
void HeadlessHost::StepOnce(std::int64_t limitNs, bool normal) {
    FrameLoop& loop = *loop_;
    std::int64_t dt = frameNs_;
    bool skipped = false;
    if (!normal && !loop.HasPerFrameWork()) {
        const auto deadline = loop.NextDeadline();
        // Lands the frame exactly on the deadline; with nothing pending, on the limit.
        const std::int64_t wait =
            deadline ? static_cast<std::int64_t>(std::ceil(*deadline * 1e9)) : limitNs;
        if (wait > frameNs_) {
            dt = std::min(wait, limitNs);
            skipped = dt > frameNs_;
        }
    }
    dt = std::max<std::int64_t>(dt, 1);
    // The clock moves before the step, so code run by the frame sees the time at its end.
    nowNs_ += dt;
    ++frames_;
    if (skipped) {
        ++skipped_;
    }
    loop.Step(static_cast<double>(dt) * 1e-9, skipped);
}

void HeadlessHost::RunFor(double seconds) {
    const std::int64_t end = nowNs_ + ToNs(seconds);
    // The first frame is never skipped: the caller may have changed state the loop cannot see.
    bool first = true;
    // A frame may itself quit or pause the host, so both are checked again each turn.
    while (nowNs_ < end && !quit_) {
        if (pausedSinceNs_ >= 0) {
            nowNs_ = end;  // in the background time passes, frames do not
            break;
        }
        StepOnce(end - nowNs_, std::exchange(first, false));
    }
}

void HeadlessHost::RunFrames(int frames) {
    // While paused this returns at once and, unlike RunFor, lets no time pass.
    for (int i = 0; i < frames && !quit_ && pausedSinceNs_ < 0; ++i) {
        nowNs_ += frameNs_;
        ++frames_;
        loop_->Step(static_cast<double>(frameNs_) * 1e-9);
    }
}

// The condition is tested after each frame, not before the first, so something already true still
// costs a frame. When paused, quit or out of time, the last test decides.
bool HeadlessHost::RunUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const std::int64_t end = nowNs_ + ToNs(timeoutSeconds);
    bool first = true;
    while (!quit_ && pausedSinceNs_ < 0 && nowNs_ < end) {
        StepOnce(end - nowNs_, std::exchange(first, false));
        if (condition()) {
            return true;
        }
    }
    return condition();
}

void HeadlessHost::Pause() {
    if (pausedSinceNs_ >= 0 || quit_) {
        return;
    }
    // A negative value means not paused, so the start time doubles as the flag.
    pausedSinceNs_ = nowNs_;
    loop_->SetPaused(true);
}

void HeadlessHost::Resume() {
    if (pausedSinceNs_ < 0 || quit_) {
        return;
    }
    // RunFor has already moved the clock over the pause, so only one frame is added to it below.
    // After 30 s away the loop still receives a delta of 30 s plus a frame.
    const std::int64_t away = nowNs_ - pausedSinceNs_;
    pausedSinceNs_ = -1;
    loop_->SetPaused(false);
    // The first frame back carries the time spent away in its real delta.
    nowNs_ += frameNs_;
    ++frames_;
    loop_->Step(static_cast<double>(away + frameNs_) * 1e-9);
}

void HeadlessHost::Quit() {
    if (!quit_) {
        loop_->Quit();
        quit_ = true;
    }
}

void HeadlessHost::TouchDown(int finger, Vec2 position) {
    loop_->pointers().Press(finger, position);
    if (finger == 0) {
        // The same press reaches the UI: whatever lies topmost under the finger.
        loop_->QueuePointer(position, FrameLoop::PointerEvent::Down);
    }
}
void HeadlessHost::TouchMove(int finger, Vec2 position) {
    loop_->pointers().Move(finger, position);
}
void HeadlessHost::TouchUp(int finger) {
    loop_->pointers().Release(finger);
    if (finger == 0) {
        loop_->QueuePointer(Vec2{}, FrameLoop::PointerEvent::Up);
    }
}

// Presses, moves at most one step per frame and releases, each followed by a frame so the loop
// sees every position. With a step of 10, a 25-unit segment takes three frames, at 10, 20 and 25.
// Corners are hit exactly; the unused part of a step is not carried over.
void HeadlessHost::Stroke(const std::vector<Vec2>& path, float speed, int finger) {
    if (path.empty()) {
        return;
    }
    TouchDown(finger, path.front());
    RunFrames(1);
    // The floor of 1 keeps a zero or negative speed from never arriving.
    const float step = std::max(speed, 1.0f) * static_cast<float>(options_.frameDelta);
    Vec2 at = path.front();
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vec2 to = path[i];
        for (;;) {
            const float dx = to.x - at.x, dy = to.y - at.y;
            const float left = std::sqrt(dx * dx + dy * dy);
            // Also catches a repeated point, where the division by left below would be by zero.
            if (left <= step) {
                at = to;
                break;
            }
            at = {at.x + dx / left * step, at.y + dy / left * step};
            TouchMove(finger, at);
            RunFrames(1);
        }
        TouchMove(finger, at);
        RunFrames(1);
    }
    TouchUp(finger);
    RunFrames(1);
}

std::unique_ptr<RenderTarget> HeadlessHost::CreateRenderTarget(int width, int height) {
    return std::make_unique<CpuRenderTarget>(width, height);
}

void HeadlessHost::SetPicture(const std::string& sprite, Picture picture) {
    // Stores a new object rather than changing the old one, so whoever holds the earlier picture
    // keeps it intact.
    pictures_[sprite] = std::make_shared<const Picture>(std::move(picture));
}

std::shared_ptr<const Picture> HeadlessHost::PictureOf(const std::string& sprite) const {
    const auto it = pictures_.find(sprite);
    return it != pictures_.end() ? it->second : nullptr;
}

void HeadlessHost::PointerDown(HostObject& target) {
    loop_->QueuePointer(target, FrameLoop::PointerEvent::Down);
}
void HeadlessHost::PointerUp(HostObject& target) {
    loop_->QueuePointer(target, FrameLoop::PointerEvent::Up);
}
void HeadlessHost::Click(HostObject& target) {
    loop_->QueuePointer(target, FrameLoop::PointerEvent::Click);
}
void HeadlessHost::ClickAt(Vec2 screenPoint) {
    loop_->QueuePointer(screenPoint, FrameLoop::PointerEvent::Click);
}

// Pressable means that the handler found for the target is also what receives a pointer at its
// screen position; another receiver covering that point makes this false.
bool HeadlessHost::CanPress(HostObject& target) const {
    if (!target.activeInHierarchy()) {
        return false;
    }
    HostObject* handler = PointerHandlerOf(target);
    return handler != nullptr && PointerReceiverAt(*loop_, ScreenPosition(target)) == handler;
}

double HeadlessHost::AudioClipLength(const std::string& clip) const {
    auto it = clipLengths_.find(clip);
    // A clip with no length set counts as one second long.
    return it != clipLengths_.end() ? it->second : 1.0;
}

std::shared_ptr<const AudioClipRequest> HeadlessHost::LoadAudioClipAsync(
    const std::string& address) {
    return LoadLocalClipAsync(*loop_, address,
                              [this](const std::string& clip) { return AudioClipLength(clip); });
}

void HeadlessHost::OnAudioPlayed(const std::string& clip, float pitch, float volume, bool loop) {
    // A long session plays sounds without end: the oldest half goes when the record is full.
    if (played_.size() >= kMaxPlayedKept) {
        // Dropping half at once makes the shifting of the remaining entries rare. Indexes into the
        // record taken earlier no longer match afterwards.
        played_.erase(played_.begin(), played_.begin() + kMaxPlayedKept / 2);
    }
    played_.push_back({clip, pitch, volume, loop, now()});
}

}  // namespace pw
