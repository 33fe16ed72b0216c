#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/date_time.h"
#include "host/offerwall_sdk.h"
#include "host/phone_services.h"
#include "host/platform_sdks.h"
#include "host/render_target.h"
#include "host/web_view.h"

namespace pw {

// A sound clip being loaded from an address, off the main thread; the fields are final once
// `isDone` is set, on the main thread.
struct AudioClipRequest {
    bool isDone = false;
    std::string error;  // empty when a clip was loaded
    std::string clip;   // the clip's name, for AudioPlayer::clip
    double length = 0;  // seconds at pitch 1
};

// What the game needs of the device and engine beyond the frame loop: clocks, folders, device
// facts, reachability and sound clips. The headless host implements it with virtual time.
class HostPlatform {
  public:
    virtual ~HostPlatform() = default;

    virtual DateTime DeviceUtcNow() const = 0;
    virtual std::string PersistentDataPath() const = 0;
    virtual std::string TemporaryCachePath() const = 0;
    // The folder that holds the read-only game resources ("Data/...").
    virtual std::string ResourceRoot() const = 0;
    // The file (without extension) of the resource `path`.
    virtual std::filesystem::path ResourceFile(const std::string& path) const {
        return std::filesystem::path(ResourceRoot()) / path;
    }

    virtual std::string AppVersion() const = 0;
    virtual std::string PackageName() const = 0;
    virtual std::string DeviceUniqueIdentifier() const = 0;
    virtual std::string DeviceModel() const = 0;
    virtual std::string DeviceName() const = 0;
    virtual std::string SystemLanguage() const = 0;
    virtual bool IsNetworkReachable() const = 0;
    // The kind of network the device reaches; none while offline.
    virtual NetworkReachability InternetReachability() const {
        return IsNetworkReachable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                    : NetworkReachability::NotReachable;
    }

    // Platform SDKs; none on a host that does not offer them.
    virtual AttributionSdk* Attribution() { return nullptr; }
    virtual PushMessagingSdk* PushMessaging() { return nullptr; }
    virtual OfferwallSdk* Offerwall() { return nullptr; }
    virtual AdMediationSdk* AdMediation() { return nullptr; }
    // A new embedded web view, or none on a host without one.
    virtual std::unique_ptr<EmbeddedWebView> CreateWebView() { return nullptr; }
    virtual PhoneNotificationService* Notifications() { return nullptr; }
    virtual StoreReviewService* StoreReview() { return nullptr; }
    virtual OutsideLinks* Links() { return nullptr; }
    virtual Clipboard* SystemClipboard() { return nullptr; }

    // Length in seconds of a sound clip, at pitch 1.
    virtual double AudioClipLength(const std::string& clip) const = 0;
    // Loads a clip from an address. A host that cannot reach the address finishes the request
    // with an error; it never blocks the caller.
    virtual std::shared_ptr<const AudioClipRequest> LoadAudioClipAsync(
        const std::string& address) = 0;
    // An off-screen mask of the given size in pixels, cleared to 0.
    virtual std::unique_ptr<RenderTarget> CreateRenderTarget(int width, int height) = 0;
    // The pixels of a picture by its name; none when the host does not know them.
    virtual std::shared_ptr<const Picture> PictureOf(const std::string& sprite) const {
        (void)sprite;
        return nullptr;
    }
    // Every clip an audio player starts, for hosts that want to keep a record.
    virtual void OnAudioPlayed(const std::string& clip, float pitch, float volume, bool loop) {
        (void)clip, (void)pitch, (void)volume, (void)loop;
    }
};

}  // namespace pw
