#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pw {

// How the device reaches the network, as the platform reports it.
enum class NetworkReachability : std::int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// The attribution service's answer about this install.
struct AttributionResponse {
    std::string userId;
    std::string campaignName;
    std::string channelName;
    std::string networkName;
    std::string installId;
    std::string sourceId;
    std::string sourcePlacement;
    std::string sourceBundleId;
};

// The attribution service's predefined typed events.
enum class AttributionTypedEventKind : std::int32_t {
    OfferwallShown,
    LevelStarted,
    ResourceGained,
    ResourceSpent,
    RewardedAdShown,
    RewardedAdStopped,
    RewardedAdClicked,
    RewardedAdClosed,
};

// One typed event; which fields mean what depends on the kind (an offerwall's SDK, network and
// placement; a level's name and tag; a resource's kind, name, placement and amount; an ad's
// SDK, network, placement and duration).
struct AttributionTypedEvent {
    AttributionTypedEventKind kind = AttributionTypedEventKind::LevelStarted;
    std::string a, b, c;
    double value = 0;
    std::string unit;

    bool operator==(const AttributionTypedEvent&) const = default;
};

// The attribution SDK: who the player is, the device's advertising id, and the events it is
// told about. Callbacks run on the main thread.
class AttributionSdk {
  public:
    virtual ~AttributionSdk() = default;
    virtual void RequestAttribution(std::function<void(AttributionResponse)> onReady,
                                    std::function<void(std::string)> onError) = 0;
    // Called once, when the ad mediation SDK reports itself initialised.
    virtual void OnMediationInitialized(std::function<void()> callback) = 0;
    virtual void RequestAdvertisingId(std::function<void(std::string)> onSuccess,
                                      std::function<void()> onFailure) = 0;
    virtual void PublishEvent(const std::string& name) = 0;
    virtual void PublishEvent(const std::string& name, const std::string& category,
                              const std::string& element, const std::string& action) = 0;
    virtual void PublishTypedEvent(const AttributionTypedEvent& event) = 0;
};

// The ad mediation SDK's notifications about rewarded videos: a video was watched to its reward,
// or clicked. Listeners are called on the main thread with the placement's name and the ad's
// network.
class AdMediationSdk {
  public:
    using Listener =
        std::function<void(const std::string& placementName, const std::string& adNetwork)>;
    virtual ~AdMediationSdk() = default;
    // An id to remove the listener with.
    virtual int AddRewardedListener(Listener listener) = 0;
    virtual int AddClickedListener(Listener listener) = 0;
    virtual void RemoveListener(int id) = 0;
};

// The push messaging service; nothing in the game's start-up starts it.
class PushMessagingSdk {
  public:
    virtual ~PushMessagingSdk() = default;
    // Checks and fixes the service's dependencies; the status text is "Available" when usable.
    virtual void CheckAndFixDependencies(std::function<void(std::string status)> done) = 0;
    virtual void OnTokenReceived(std::function<void(std::string token)> callback) = 0;
    virtual void OnMessageReceived(std::function<void(std::string message)> callback) = 0;
};

}  // namespace pw
