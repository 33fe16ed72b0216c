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

// One ad impression as the ad mediation SDK reports it (who served it, for which ad unit and
// placement, what it earned); the attribution service takes it as it is.
struct AdImpressionData {
    std::string adNetwork;
    std::string adUnit;
    std::string placement;
    std::string instanceName;
    std::string country;
    double revenue = 0;
    std::string precision;

    bool operator==(const AdImpressionData&) const = default;
};

// What the game hands the attribution SDK so that it hears of every ad impression: the SDK
// gives it the callback that takes them.
class AdImpressionAdapter {
  public:
    virtual ~AdImpressionAdapter() = default;
    virtual void Receive(std::function<void(const AdImpressionData&)> receiver) = 0;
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
    // The SDK asks the adapter for ad impressions; the adapter stays the game's, and stops
    // feeding them when it is destroyed.
    virtual void UseAdImpressionAdapter(AdImpressionAdapter& adapter) = 0;
};

// What the ad mediation SDK tells about a placement and about the ad network that served.
struct AdPlacementInfo {
    std::string placementName;
    std::string rewardName;
    std::int32_t rewardAmount = 0;
};
struct AdInfo {
    std::string adNetwork;
};

// The ad mediation SDK's notifications; a listener fills in the ones it wants. They are queued
// by the SDK's wrapper and run on the main thread.
struct AdMediationListener {
    std::function<void()> rewardedOpened;
    std::function<void(std::string)> rewardedShowFailed;
    std::function<void()> rewardedClosed;
    std::function<void(AdPlacementInfo, AdInfo)> rewardedRewarded;
    std::function<void(AdPlacementInfo, AdInfo)> rewardedClicked;

    std::function<void(AdImpressionData)> impressionSucceeded;
    std::function<void()> bannerLoaded;
    std::function<void(std::string)> bannerLoadFailed;
    std::function<void()> bannerClicked;

    std::function<void()> interstitialReady;
    std::function<void(std::string)> interstitialLoadFailed;
    std::function<void()> interstitialShowSucceeded;
    std::function<void(std::string)> interstitialShowFailed;
    std::function<void()> interstitialClicked;
    std::function<void()> interstitialOpened;
    std::function<void()> interstitialClosed;
};

// The ad mediation SDK: rewarded videos, interstitials and a bottom banner. Its initialisation
// is announced through the attribution SDK (`OnMediationInitialized`).
class AdMediationSdk {
  public:
    virtual ~AdMediationSdk() = default;
    // A handle for RemoveListener.
    virtual int AddListener(AdMediationListener listener) = 0;
    virtual void RemoveListener(int handle) = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual AdPlacementInfo GetPlacementInfo(const std::string& placement) const = 0;
    virtual void ShowRewardedVideo(const std::string& placement) = 0;

    virtual bool IsInterstitialReady() const = 0;
    virtual void LoadInterstitial() = 0;
    // An empty placement shows the SDK's default one.
    virtual void ShowInterstitial(const std::string& placement) = 0;

    // A banner of the standard size at the bottom of the screen.
    virtual void LoadBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual void OnApplicationPause(bool paused) = 0;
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
