/*
 * Steps the game in real time and keeps a browser page in sync with it. Page input is queued under
 * a mutex; a frame takes at most one event from that queue, steps the loop, then publishes a
 * keyframe when one was requested, or else the changes, if there are any. State questions and web
 * view reports are posted to the loop, so they touch game data on its thread. Web views register
 * in the host's map and write their changes to the scene stream.
 */
#include "host/browser/browser_host.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "host/browser/streamed_render_target.h"
#include "host/local_device.h"

namespace pw {

BrowserHost::BrowserHost(BrowserHostOptions options, SceneStream::RootFilter drawRoot)
    : options_(std::move(options)) {
    std::filesystem::create_directories(options_.dataPath);
    std::filesystem::create_directories(options_.cachePath);
    deviceId_ = LoadOrCreateDeviceId(options_.dataPath);
    loop_ = std::make_unique<FrameLoop>(*this, options_.seed);
    loop_->SetTargetFrameRate(static_cast<int>(options_.frameRate));
    stream_ = std::make_unique<SceneStream>(*loop_, std::move(drawRoot));
    links_.Attach(stream_.get());
    const SdkScenario sdks = SdkScenario::ForDevice(deviceId_);
    attribution_.SetScenario(sdks.attribution, sdks.advertisingId,
                             sdks.mediationInitializedAfterSeconds);
    push_.SetScenario(sdks.push);
    ads_.SetScenario(sdks.ads);
    PageServer::Handlers handlers;
    handlers.input = [this](float x, float y, const std::string& event) {
        PostPointer(x, y, event);
    };
    handlers.state = [this] { return AskState(); };
    handlers.webView = [this](int id, const std::string& path, bool close) {
        // Views live on the loop's thread and the map has no lock, so the report is posted there.
        // It carries the id, not a pointer, because the view may be destroyed before the post
        // runs.
        loop_->PostFromAnyThread([this, id, path, close] {
            const auto it = webViews_.find(id);
            if (it == webViews_.end()) {
                return;  // closed meanwhile
            }
            if (close) {
                it->second->CloseAsked();
            } else {
                it->second->PageFinished(path);
            }
        });
    };
    server_ =
        std::make_unique<PageServer>(options_.webRoot, PageServer::NewToken(), std::move(handlers));
}

BrowserHost::~BrowserHost() {
    // The server's threads may still post into the loop; they stop first.
    server_->Stop();
    // Members would otherwise die in reverse order, the loop after webViews_ and stream_, which
    // the destructor of a view still held by the game uses.
    loop_.reset();
    links_.Attach(nullptr);
}

void PageLinks::OpenURL(const std::string& address) {
    opened_.push_back(address);
    if (stream_ != nullptr) {
        stream_->AddOpen(address);
    }
}

std::filesystem::path BrowserHost::ResourceFile(const std::string& path) const {
    return MappedResourceFile(options_.resourceRoot, options_.resourceFolders, path);
}

std::unique_ptr<EmbeddedWebView> BrowserHost::CreateWebView() {
    // Ids count up and are not reused, so a late report for a destroyed view finds nothing instead
    // of a newer view.
    return std::make_unique<PageWebView>(*this, nextWebView_++);
}

PageWebView::PageWebView(BrowserHost& host, int id) : host_(host), id_(id) {
    host_.webViews_[id_] = this;
}

PageWebView::~PageWebView() {
    host_.webViews_.erase(id_);
    Send("\"hide\":1");
}

// `change` is a ready JSON member, inserted unescaped: for view 1, "show":1 becomes
// {"id":1,"show":1}.
void PageWebView::Send(const std::string& change) {
    host_.stream().AddWebView("{\"id\":" + std::to_string(id_) + "," + change + "}");
}

void PageWebView::SetFrame(WebViewFrame frame) {
    frame_ = frame;
    Send("\"frame\":" + nlohmann::json({frame.x, frame.y, frame.width, frame.height}).dump());
}

void PageWebView::Load(const std::string& url) {
    // "http://127.0.0.1:PORT/a/b/page?x": the frame asks the page server for "/a/b/page?x",
    // which passes "/a/b/" on to that server.
    src_ = url;
    origin_.clear();
    const std::size_t authority = url.find("://");
    const std::size_t path =
        authority == std::string::npos ? std::string::npos : url.find('/', authority + 3);
    if (path != std::string::npos) {
        const std::string origin = url.substr(0, path);
        const std::string rest = url.substr(path);
        // The query is cut first, since a slash in it would mislead rfind:
        // "/payout/v1/paypal/login?session=abc" gives the folder "/payout/v1/paypal/".
        const std::string folder = rest.substr(0, rest.find('?'));
        if (host_.server().Forward(origin, folder.substr(0, folder.rfind('/') + 1))) {
            origin_ = origin;
            src_ = rest;
        }
    }
    Send("\"load\":" + nlohmann::json(src_).dump());
}

void PageWebView::Show(double) {
    shown_ = true;
    Send("\"show\":1");
}

void PageWebView::Hide() {
    shown_ = false;
    Send("\"hide\":1");
}

void PageWebView::PageFinished(const std::string& path) {
    if (onPageFinished_) {
        // The frame cannot see a page's status; a page it shows has loaded.
        onPageFinished_(200, origin_.empty() ? path : origin_ + path);
    }
}

void PageWebView::CloseAsked() {
    if (onShouldClose_ && onShouldClose_()) {
        Hide();
    }
}

void PageWebView::Resend() {
    SetFrame(frame_);
    if (!src_.empty()) {
        Send("\"load\":" + nlohmann::json(src_).dump());
    }
    Send(shown_ ? "\"show\":1" : "\"hide\":1");
}

void BrowserHost::PostPointer(float x, float y, const std::string& event) {
    std::lock_guard lock(pointerMutex_);
    // Only a move directly behind another move is merged, so presses and releases keep their
    // place: down, move, move, release leaves three entries, the move at its newest point.
    if (event == "move" && !pointerQueue_.empty() && pointerQueue_.back().event == "move") {
        pointerQueue_.back().at = {x, y};
        return;
    }
    pointerQueue_.push_back({{x, y}, event});
}

void BrowserHost::FeedPointer() {
    PagePointer p;
    {
        std::lock_guard lock(pointerMutex_);
        if (pointerQueue_.empty()) {
            return;
        }
        p = std::move(pointerQueue_.front());
        pointerQueue_.pop_front();
    }
    // The polled pointers (what scratching reads) and the UI's hit testing (what buttons hear)
    // see the same finger, as on a touch screen.
    PointerInput& pointers = loop_->pointers();
    if (p.event == "down") {
        pointers.Press(0, p.at);
        loop_->QueuePointer(p.at, FrameLoop::PointerEvent::Down);
    } else if (p.event == "move") {
        pointers.Move(0, p.at);
    } else if (p.event == "release") {
        // The release may lie elsewhere than the last move, so the pointer goes there before it
        // lifts.
        pointers.Move(0, p.at);
        pointers.Release(0);
        loop_->QueuePointer(p.at, FrameLoop::PointerEvent::Release);
    } else if (p.event == "up") {
        pointers.Release(0, true);
        loop_->QueuePointer(p.at, FrameLoop::PointerEvent::Up);
    } else {
        // Other event text counts as a click, which goes to the UI alone and leaves the polled
        // pointers as they were.
        loop_->QueuePointer(p.at, FrameLoop::PointerEvent::Click);
    }
}

bool BrowserHost::Start(std::string* why) {
    if (!server_->Start(options_.port)) {
        *why = std::filesystem::is_directory(options_.webRoot)
                   ? "cannot listen on 127.0.0.1:" + std::to_string(options_.port)
                   : "no page folder at " + options_.webRoot;
        return false;
    }
    return true;
}

std::string BrowserHost::AskState() {
    // Shared with the posted task, which may run after this call has timed out and returned; a
    // local promise would be gone by then.
    auto answer = std::make_shared<std::promise<std::string>>();
    auto result = answer->get_future();
    loop_->PostFromAnyThread([this, answer] { answer->set_value(state_ ? state_() : ""); });
    // A loop that is not stepping cannot answer; the limit frees the waiting thread with an empty
    // string.
    if (result.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        return {};
    }
    return result.get();
}

void BrowserHost::Frame(double realDelta) {
    FeedPointer();
    loop_->Step(realDelta);
    if (frameHook_) {
        frameHook_();
    }
    // A keyframe takes the place of this frame's changes. The views write their whole state to the
    // stream before Keyframe() is called.
    if (server_->TakeKeyframeRequest()) {
        for (auto& [id, view] : webViews_) {
            view->Resend();
        }
        server_->Publish(stream_->Keyframe(), true);
    } else if (std::string changes = stream_->Capture(); !changes.empty()) {
        server_->Publish(changes, false);
    }
}

void BrowserHost::Run() {
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / options_.frameRate));
    const double period = 1.0 / options_.frameRate;
    auto last = Clock::now();
    auto next = last;
    while (!quitRequested_ && !loop_->quitting()) {
        const auto now = Clock::now();
        const double measured = std::chrono::duration<double>(now - last).count();
        // A frame on time moves the clocks by whole frames: the microseconds a sleep wakes
        // late would otherwise leave a 0.3 s wait a hair short after eighteen frames and cost
        // it a nineteenth. A late frame carries the time it really took.
        const double frames = std::round(measured / period);
        // At 60 frames a second, 35 ms is 1.7 ms off two frames and counts as 2/60 s; 40 ms is 6.7
        // ms off and passes as measured. The first pass measures almost nothing, rounds to 0
        // frames and also passes as measured.
        const bool onTime = frames >= 1 && std::abs(measured - frames * period) < 0.002;
        Frame(onTime ? frames * period : measured);
        last = now;
        next += frame;
        if (next < Clock::now()) {
            next = Clock::now();  // a slow frame is not caught up with a burst
        }
        // Waiting for a fixed point rather than a fixed length keeps work time and late wakes from
        // adding up.
        std::this_thread::sleep_until(next);
    }
    // Reached through RequestQuit too, when the loop itself may not have been told to quit.
    loop_->Quit();
}

DateTime BrowserHost::DeviceUtcNow() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A TimeSpan tick is 100 ns: one second, 1,000,000,000 ns, becomes 10,000,000 ticks.
    return DateTime::UnixEpoch() +
           TimeSpan(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

double BrowserHost::AudioClipLength(const std::string&) const {
    // Clips all count as one second long, also for LoadAudioClipAsync, which asks here.
    return 1.0;
}

std::unique_ptr<RenderTarget> BrowserHost::CreateRenderTarget(int width, int height) {
    return std::make_unique<StreamedRenderTarget>(width, height);
}

std::shared_ptr<const AudioClipRequest> BrowserHost::LoadAudioClipAsync(
    const std::string& address) {
    return LoadLocalClipAsync(*loop_, address,
                              [this](const std::string& clip) { return AudioClipLength(clip); });
}

void BrowserHost::OnAudioPlayed(const std::string& clip, float pitch, float volume, bool loop) {
    stream_->AddSound(clip, pitch, volume, loop);
}

}  // namespace pw
