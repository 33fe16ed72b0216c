#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host/browser/page_server.h"
#include "host/browser/scene_stream.h"
#include "host/date_time.h"
#include "host/frame_loop.h"
#include "host/host_platform.h"

namespace pw {

struct BrowserHostOptions {
    std::string dataPath;      // persistent data folder; created when missing
    std::string cachePath;     // temporary cache folder; created when missing
    std::string resourceRoot;  // folder that holds Data/
    std::string webRoot;       // the page, its script, style and art
    int port = 0;              // 0: any free port
    std::uint64_t seed = 1;
    std::string appVersion = "0.0.0";
    std::string packageName = "com.example.browser";
    double frameRate = 60;
};

// The game on the real-time clock, drawn by a page in a browser on this machine. The frame loop
// runs on the calling thread; after each frame the scene's changes go to the page, and the
// page's pointer input comes back into the next frame.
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
    std::string AppVersion() const override { return options_.appVersion; }
    std::string PackageName() const override { return options_.packageName; }
    std::string DeviceUniqueIdentifier() const override { return deviceId_; }
    std::string DeviceModel() const override { return "Browser"; }
    std::string DeviceName() const override { return "browser"; }
    std::string SystemLanguage() const override { return "English"; }
    bool IsNetworkReachable() const override { return true; }
    double AudioClipLength(const std::string& clip) const override;
    std::shared_ptr<const AudioClipRequest> LoadAudioClipAsync(const std::string& address) override;
    // Masks live in the game process, as on the headless host; the page is only told what they
    // show.
    std::unique_ptr<RenderTarget> CreateRenderTarget(int width, int height) override;
    void OnAudioPlayed(const std::string& clip, float pitch, float volume, bool loop) override;

  private:
    std::string AskState();
    void Frame(double realDelta);

    BrowserHostOptions options_;
    std::string deviceId_;
    std::unique_ptr<FrameLoop> loop_;
    std::unique_ptr<SceneStream> stream_;
    std::unique_ptr<PageServer> server_;
    std::function<std::string()> state_;
    std::function<void()> frameHook_;
    std::atomic<bool> quitRequested_{false};
};

}  // namespace pw
