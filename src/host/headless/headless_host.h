#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/date_time.h"
#include "host/frame_loop.h"
#include "host/headless/headless_web_view.h"
#include "host/headless/recorded_phone_services.h"
#include "host/headless/scripted_offerwall.h"
#include "host/headless/scripted_sdks.h"
#include "host/host_platform.h"

namespace pw {

struct HeadlessOptions {
    // The device clock at the first frame; the virtual clock advances it from there.
    DateTime startUtc = DateTime::UnixEpoch() + TimeSpan::FromDays(20'445);  // 2025-12-23
    double frameDelta = 1.0 / 60.0;
    std::uint64_t seed = 1;
    std::string dataPath;      // persistent data folder; created when missing
    std::string cachePath;     // temporary cache folder; created when missing
    std::string resourceRoot;  // folder that holds Data/
    // Resource folders kept elsewhere: "Data" to "/tables" reads "Data/Items" from
    // "/tables/Items".
    std::map<std::string, std::string> resourceFolders;
    std::string appVersion = "0.0.0";
    std::string packageName = "com.example.headless";
    std::string deviceModel = "Headless";
    std::string deviceName = "headless";
    std::string systemLanguage = "English";
    bool echoLog = false;  // also print the log to stderr
};

// A finger rubbing a rectangle (screen pixels) back and forth, rows `spacing` apart, from the
// bottom row up: the path to give Stroke.
std::vector<Vec2> ZigzagPath(Vec2 min, Vec2 max, float spacing);

// The deterministic host: virtual clocks with a fixed frame delta and idle stretches skipped to
// the next deadline, so a day of waiting costs a few frames. Pause, resume, quit and pointer
// input happen on demand.
class HeadlessHost : public HostPlatform {
  public:
    struct PlayedSound {
        std::string clip;
        float pitch, volume;
        bool loop;
        double at;  // real seconds since start
    };

    explicit HeadlessHost(HeadlessOptions options = {});
    ~HeadlessHost() override;

    FrameLoop& loop() { return *loop_; }
    const HeadlessOptions& options() const { return options_; }

    // Runs `seconds` of virtual real time.
    void RunFor(double seconds);
    void RunFrames(int frames);
    // Runs until the condition holds after a frame, or `timeoutSeconds` of virtual time pass.
    bool RunUntil(const std::function<bool()>& condition, double timeoutSeconds = 3600);
    double now() const { return static_cast<double>(nowNs_) * 1e-9; }
    std::uint64_t framesRun() const { return frames_; }
    std::uint64_t framesSkipped() const { return skipped_; }

    // The application goes to the background: components hear of it, and while paused time
    // passes without frames.
    void Pause();
    void Resume();
    void Quit();
    bool quit() const { return quit_; }

    // A finger on the touch screen, at screen pixels with the origin lower-left; each change
    // shows at the next frame. Finger 0 also drives the mouse, and its press and release reach
    // the UI through hit testing like a tap's.
    void TouchDown(int finger, Vec2 position);
    void TouchMove(int finger, Vec2 position);
    void TouchUp(int finger);
    // A finger drawn along the path at `speed` screen pixels per second, one sample per frame:
    // down at the first point, moved through the rest, lifted after the last.
    void Stroke(const std::vector<Vec2>& path, float speed, int finger = 0);

    // A finger on the middle of the target as it lies when the next frame dispatches the
    // press: it lands on whatever is topmost there, as on a screen (nothing, when the target
    // is switched off by then). A release goes to what its press landed on.
    void PointerDown(HostObject& target);
    void PointerUp(HostObject& target);
    void Click(HostObject& target);
    // A tap on a point of the screen, in pixels from the bottom left.
    void ClickAt(Vec2 screenPoint);
    // Whether a press aimed at the target would reach it (nothing covers it).
    bool CanPress(HostObject& target) const;

    void SetNetworkReachable(bool reachable) {
        reachability_ = reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                                  : NetworkReachability::NotReachable;
    }
    void SetReachability(NetworkReachability reachability) { reachability_ = reachability; }
    // What the scripted attribution, advertising id and push services answer, and when the
    // network goes away or comes back (counted from now). Without one, attribution answers at
    // once with a user id made from the device id.
    void LoadSdkScenario(const SdkScenario& scenario);
    ScriptedAttribution& scriptedAttribution() { return attribution_; }
    ScriptedPushMessaging& scriptedPush() { return push_; }
    ScriptedAdMediation& scriptedAdMediation() { return ads_; }
    ScriptedOfferwall& scriptedOfferwall() { return offerwall_; }
    // The phone's notification service, store review and outside links: they record.
    RecordedNotifications& notifications() { return notifications_; }
    RecordedStoreReview& storeReview() { return storeReview_; }
    RecordedOutsideLinks& links() { return links_; }
    RecordedClipboard& clipboard() { return clipboard_; }
    // What the person does in the web views made from now on, and what every view loaded.
    void SetWebViewScript(WebViewScript script) { webViewScript_ = std::move(script); }
    const WebViewRecord& webViews() const { return *webViews_; }
    // Moves the device clock (it may go backwards); the virtual clock keeps running from there.
    void SetDeviceUtc(DateTime utc);
    // Also the length of a clip loaded from an address: the clip is named by its address.
    void SetClipLength(const std::string& clip, double seconds) { clipLengths_[clip] = seconds; }
    // The sounds played, oldest first: the last kMaxPlayedKept at most, so memory stays flat.
    static constexpr std::size_t kMaxPlayedKept = 20000;
    const std::vector<PlayedSound>& playedSounds() const { return played_; }
    void ClearPlayedSounds() { played_.clear(); }

    // HostPlatform
    DateTime DeviceUtcNow() const override;
    std::string PersistentDataPath() const override { return options_.dataPath; }
    std::string TemporaryCachePath() const override { return options_.cachePath; }
    std::string ResourceRoot() const override { return options_.resourceRoot; }
    std::filesystem::path ResourceFile(const std::string& path) const override;
    std::string AppVersion() const override { return options_.appVersion; }
    std::string PackageName() const override { return options_.packageName; }
    std::string DeviceUniqueIdentifier() const override { return deviceId_; }
    std::string DeviceModel() const override { return options_.deviceModel; }
    std::string DeviceName() const override { return options_.deviceName; }
    std::string SystemLanguage() const override { return options_.systemLanguage; }
    bool IsNetworkReachable() const override {
        return reachability_ != NetworkReachability::NotReachable;
    }
    NetworkReachability InternetReachability() const override { return reachability_; }
    AttributionSdk* Attribution() override { return &attribution_; }
    PushMessagingSdk* PushMessaging() override { return &push_; }
    AdMediationSdk* AdMediation() override { return &ads_; }
    OfferwallSdk* Offerwall() override { return &offerwall_; }
    PhoneNotificationService* Notifications() override { return &notifications_; }
    StoreReviewService* StoreReview() override { return &storeReview_; }
    OutsideLinks* Links() override { return &links_; }
    Clipboard* SystemClipboard() override { return &clipboard_; }
    std::unique_ptr<EmbeddedWebView> CreateWebView() override {
        return std::make_unique<HeadlessWebView>(webViewScript_, webViews_);
    }
    double AudioClipLength(const std::string& clip) const override;
    // Only "file:" addresses of readable local files give a clip; nothing is downloaded.
    std::shared_ptr<const AudioClipRequest> LoadAudioClipAsync(const std::string& address) override;
    void OnAudioPlayed(const std::string& clip, float pitch, float volume, bool loop) override;
    // A mask in memory (CpuRenderTarget).
    std::unique_ptr<RenderTarget> CreateRenderTarget(int width, int height) override;
    // Pictures have no pixels here unless given: a layout or a test gives them by name.
    void SetPicture(const std::string& sprite, Picture picture);
    std::shared_ptr<const Picture> PictureOf(const std::string& sprite) const override;

  private:
    // A frame, skipping idle time up to `limitNs` unless `normal` asks for a plain frame.
    void StepOnce(std::int64_t limitNs, bool normal = false);
    std::int64_t ToNs(double s) const;

    HeadlessOptions options_;
    std::int64_t frameNs_;
    std::int64_t nowNs_ = 0;
    std::int64_t pausedSinceNs_ = -1;
    TimeSpan deviceOffset_;
    std::uint64_t frames_ = 0, skipped_ = 0;
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    ScriptedAttribution attribution_;
    ScriptedPushMessaging push_;
    ScriptedAdMediation ads_;
    ScriptedOfferwall offerwall_;
    RecordedNotifications notifications_;
    RecordedStoreReview storeReview_;
    RecordedOutsideLinks links_;
    RecordedClipboard clipboard_;
    WebViewScript webViewScript_;
    std::shared_ptr<WebViewRecord> webViews_ = std::make_shared<WebViewRecord>();
    bool quit_ = false;
    std::string deviceId_;
    std::map<std::string, double> clipLengths_;
    std::map<std::string, std::shared_ptr<const Picture>> pictures_;
    std::vector<PlayedSound> played_;
    std::unique_ptr<FrameLoop> loop_;
};

}  // namespace pw
