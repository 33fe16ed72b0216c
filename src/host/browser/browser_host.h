#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/browser/page_server.h"
#include "host/browser/scene_stream.h"
#include "host/date_time.h"
#include "host/frame_loop.h"
#include "host/headless/recorded_phone_services.h"
#include "host/headless/scripted_offerwall.h"
#include "host/headless/scripted_sdks.h"
#include "host/host_platform.h"
#include "host/web_view.h"

namespace pw {

struct BrowserHostOptions {
    std::string dataPath;      // persistent data folder; created when missing
    std::string cachePath;     // temporary cache folder; created when missing
    std::string resourceRoot;  // folder that holds Data/
    // Resource folders kept elsewhere: "Data" to "/tables" reads "Data/Items" from
    // "/tables/Items".
    std::map<std::string, std::string> resourceFolders;
    std::string webRoot;  // the page, its script, style and art
    int port = 0;         // 0: any free port
    std::uint64_t seed = 1;
    std::string appVersion = "0.0.0";
    std::string packageName = "com.example.browser";
    double frameRate = 60;
};

// Addresses the game opens outside itself go to the page, which opens them in a new tab.
class PageLinks final : public OutsideLinks {
  public:
    void Attach(SceneStream* stream) { stream_ = stream; }
    void OpenURL(const std::string& address) override;
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    SceneStream* stream_ = nullptr;
    std::vector<std::string> opened_;
};

class BrowserHost;

// The platform web view as a frame in the page. Pages of a loopback server (the backend's
// PayPal login) are loaded through the page server, on the page's own origin, so the page can
// report which page finished; any other address is framed as it is.
class PageWebView final : public EmbeddedWebView {
  public:
    PageWebView(BrowserHost& host, int id);
    ~PageWebView() override;

    void SetFrame(WebViewFrame frame) override;
    void Load(const std::string& url) override;
    void Show(double seconds) override;
    void Hide() override;
    void OnPageFinished(std::function<void(long, const std::string&)> cb) override {
        onPageFinished_ = std::move(cb);
    }
    void OnShouldClose(std::function<bool()> cb) override { onShouldClose_ = std::move(cb); }

    int id() const { return id_; }
    bool shown() const { return shown_; }
    // The page's frame finished the page at `path` (on the page server), or asks to close.
    void PageFinished(const std::string& path);
    void CloseAsked();
    // Everything the page needs to draw the frame as it is, for a page that connects.
    void Resend();

  private:
    void Send(const std::string& change);

    BrowserHost& host_;
    int id_;
    WebViewFrame frame_;
    std::string src_;     // what the page's frame loads
    std::string origin_;  // the server the frame's pages come from; "" when framed as is
    bool shown_ = false;
    std::function<void(long, const std::string&)> onPageFinished_;
    std::function<bool()> onShouldClose_;
};

// The game on the real-time clock, drawn by a page in a browser on this machine. The frame loop
// runs on the calling thread; after each frame the scene's changes go to the page, and the
// page's pointer input comes back into the next frame. The platform SDKs are the scripted
// stand-ins of the headless host, on real time: attribution answers at once, ads fill, the
// offerwall initialises.
class BrowserHost : public HostPlatform {
  public:
    explicit BrowserHost(BrowserHostOptions options, SceneStream::RootFilter drawRoot);
    ~BrowserHost() override;

    FrameLoop& loop() { return *loop_; }
    SceneStream& stream() { return *stream_; }
    PageServer& server() { return *server_; }

    // Binds the page server; false with the reason.
    bool Start(std::string* why);
    // Runs frames until Quit (from any thread) or the loop quits.
    void Run();
    // Asks the running loop to stop; safe from a signal handler's thread.
    void RequestQuit() { quitRequested_ = true; }
    // Runs on the main thread after every frame, before the frame's changes are sent.
    void SetFrameHook(std::function<void()> fn) { frameHook_ = std::move(fn); }
    // The game's own state for the page's tests, built on the main thread by `fn`.
    void SetStateReporter(std::function<std::string()> fn) { state_ = std::move(fn); }

    // HostPlatform
    DateTime DeviceUtcNow() const override;
    std::string PersistentDataPath() const override { return options_.dataPath; }
    std::string TemporaryCachePath() const override { return options_.cachePath; }
    std::string ResourceRoot() const override { return options_.resourceRoot; }
    std::filesystem::path ResourceFile(const std::string& path) const override;
    std::string AppVersion() const override { return options_.appVersion; }
    std::string PackageName() const override { return options_.packageName; }
    std::string DeviceUniqueIdentifier() const override { return deviceId_; }
    std::string DeviceModel() const override { return "Browser"; }
    std::string DeviceName() const override { return "browser"; }
    std::string SystemLanguage() const override { return "English"; }
    bool IsNetworkReachable() const override { return true; }
    AttributionSdk* Attribution() override { return &attribution_; }
    PushMessagingSdk* PushMessaging() override { return &push_; }
    AdMediationSdk* AdMediation() override { return &ads_; }
    OfferwallSdk* Offerwall() override { return &offerwall_; }
    PhoneNotificationService* Notifications() override { return &notifications_; }
    StoreReviewService* StoreReview() override { return &storeReview_; }
    OutsideLinks* Links() override { return &links_; }
    PageLinks& links() { return links_; }
    std::unique_ptr<EmbeddedWebView> CreateWebView() override;
    // The web views alive, by id.
    const std::map<int, PageWebView*>& webViews() const { return webViews_; }
    double AudioClipLength(const std::string& clip) const override;
    std::shared_ptr<const AudioClipRequest> LoadAudioClipAsync(const std::string& address) override;
    // Masks live in the game process, as on the headless host; the page is told the strokes
    // drawn into them (StreamedRenderTarget) and draws the same.
    std::unique_ptr<RenderTarget> CreateRenderTarget(int width, int height) override;
    void OnAudioPlayed(const std::string& clip, float pitch, float volume, bool loop) override;

    // One frame of `realDelta` seconds: the page's input in, the scene's changes out.
    void Frame(double realDelta);
    // A pointer event from the page (any thread): "down", "move", "release", "up" (given up)
    // or "click", at a screen point.
    void PostPointer(float x, float y, const std::string& event);

  private:
    friend class PageWebView;
    struct PagePointer {
        Vec2 at;
        std::string event;
    };
    std::string AskState();
    // One pointer change per frame, as a device reports them; moves in between are merged.
    void FeedPointer();

    BrowserHostOptions options_;
    std::string deviceId_;
    std::unique_ptr<FrameLoop> loop_;
    std::unique_ptr<SceneStream> stream_;
    std::unique_ptr<PageServer> server_;
    std::function<std::string()> state_;
    std::function<void()> frameHook_;
    std::atomic<bool> quitRequested_{false};
    std::mutex pointerMutex_;
    std::deque<PagePointer> pointerQueue_;
    ScriptedAttribution attribution_;
    ScriptedPushMessaging push_;
    ScriptedAdMediation ads_;
    ScriptedOfferwall offerwall_;
    RecordedNotifications notifications_;
    RecordedStoreReview storeReview_;
    PageLinks links_;
    std::map<int, PageWebView*> webViews_;
    int nextWebView_ = 1;
};

}  // namespace pw
