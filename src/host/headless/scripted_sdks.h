#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/scripted_offerwall.h"
#include "host/platform_sdks.h"

namespace pw {

// What the scripted platform services answer, read from a small JSON scenario:
//
//   {"attribution":   {"userId": "...", "campaignName": "...", "channelName": "...",
//                      "networkName": "...", "installId": "...", "sourceId": "...",
//                      "sourcePlacement": "...", "sourceBundleId": "...",
//                      "delaySeconds": 0.5}      or {"error": "text", "delaySeconds": 0},
//    "advertisingId": {"id": "...", "delaySeconds": 0}  or {"fail": true},
//    "mediationInitializedAfterSeconds": 1,           (absent: never)
//    "push":          {"status": "Available", "token": "...", "tokenAfterSeconds": 1},
//    "network":       [{"atSeconds": 30, "reachability": "none" | "carrier" | "lan"}],
//    "ads":           {"fill": true, "loadSeconds": 1, "videoSeconds": 30,
//                      "viewer": "watch" | "close", "closeAfterSeconds": 5,
//                      "rewardAfterClose": false, "clickAtSeconds": 3, "showFails": false,
//                      "network": "ScriptedNetwork"},
//    "offerwall":     {...}}                            (see OfferwallScenario)
//
// Every key may be left out. Delays are virtual real time.
struct SdkScenario {
    struct Attribution {
        std::optional<AttributionResponse> answer;  // none: the error below
        std::string error;
        double delaySeconds = 0;
    };
    struct AdvertisingId {
        std::optional<std::string> id;  // none: the request fails
        double delaySeconds = 0;
    };
    struct Push {
        std::string status = "Available";
        std::optional<std::string> token;
        double tokenAfterSeconds = 0;
    };
    struct NetworkSwitch {
        double atSeconds = 0;
        NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    };

    // The ad mediation SDK: whether ads fill, how long a load and a video take, and what the
    // viewer does (watch to the end, or close after `closeAfterSeconds` without the reward).
    struct Ads {
        enum class Viewer { Watch, CloseEarly };
        bool fill = true;
        double loadSeconds = 1;
        double videoSeconds = 30;
        Viewer viewer = Viewer::Watch;
        double closeAfterSeconds = 5;
        bool rewardAfterClose = false;         // the SDK reports the close before the reward
        std::optional<double> clickAtSeconds;  // the viewer taps the ad this far into it
        bool showFails = false;                // a filled video then fails to show
        std::string network = "ScriptedNetwork";
        double impressionRevenue = 0.002;  // what each shown ad reports it earned
    };

    Attribution attribution;
    AdvertisingId advertisingId;
    Ads ads;
    std::optional<double> mediationInitializedAfterSeconds;
    Push push;
    std::vector<NetworkSwitch> network;
    std::optional<OfferwallScenario> offerwall;  // none: the offerwall as it is

    // The scenario of a JSON text, or none with the reason in `error`.
    static std::optional<SdkScenario> Parse(const std::string& jsonText, std::string* error);
    // A device whose attribution answers at once with `userId` and whose advertising id is
    // `advertisingId`.
    static SdkScenario Answering(std::string userId, std::string advertisingId);
    // What the stand-ins answer on a device by default: the same player for the same device id,
    // on whichever host.
    static SdkScenario ForDevice(const std::string& deviceId);
};

// One event the game published to the attribution service.
struct PublishedAttributionEvent {
    enum class Kind { Simple, Detailed, Typed };
    Kind kind = Kind::Simple;
    std::string name, category, element, action;  // simple and detailed events
    AttributionTypedEvent typed;

    bool operator==(const PublishedAttributionEvent&) const = default;
};

// The attribution service of the headless host: answers as its scenario says and keeps every
// published event.
class ScriptedAttribution final : public AttributionSdk {
  public:
    void SetScenario(SdkScenario::Attribution attribution, SdkScenario::AdvertisingId adId,
                     std::optional<double> mediationAfter);

    void RequestAttribution(std::function<void(AttributionResponse)> onReady,
                            std::function<void(std::string)> onError) override;
    void OnMediationInitialized(std::function<void()> callback) override;
    void RequestAdvertisingId(std::function<void(std::string)> onSuccess,
                              std::function<void()> onFailure) override;
    void PublishEvent(const std::string& name) override;
    void PublishEvent(const std::string& name, const std::string& category,
                      const std::string& element, const std::string& action) override;
    void PublishTypedEvent(const AttributionTypedEvent& event) override;
    void UseAdImpressionAdapter(AdImpressionAdapter& adapter) override;

    const std::vector<PublishedAttributionEvent>& published() const { return published_; }
    // Every ad impression an adapter fed in, in order.
    const std::vector<AdImpressionData>& impressions() const { return impressions_; }
    void ClearPublished() { published_.clear(); }
    int attributionRequests() const { return attributionRequests_; }

  private:
    SdkScenario::Attribution attribution_;
    SdkScenario::AdvertisingId advertisingId_;
    std::optional<double> mediationAfter_;
    std::vector<PublishedAttributionEvent> published_;
    std::vector<AdImpressionData> impressions_;
    int attributionRequests_ = 0;
};

// The push messaging service of the headless host.
class ScriptedPushMessaging final : public PushMessagingSdk {
  public:
    void SetScenario(SdkScenario::Push push) { push_ = std::move(push); }

    void CheckAndFixDependencies(std::function<void(std::string)> done) override;
    void OnTokenReceived(std::function<void(std::string)> callback) override;
    void OnMessageReceived(std::function<void(std::string)> callback) override;

    // Delivers a message to every subscriber.
    void SendMessage(const std::string& message);

  private:
    SdkScenario::Push push_;
    std::vector<std::function<void(std::string)>> messageListeners_;
};

// The ad mediation SDK of the headless host. Loads take `loadSeconds` of virtual real time and
// fill as the scenario says, the first one from the first listener on; a video's time stands
// still while the app is paused.
class ScriptedAdMediation final : public AdMediationSdk {
  public:
    // Loads a rewarded video anew under the new scenario.
    void SetScenario(SdkScenario::Ads ads);
    const SdkScenario::Ads& scenario() const { return ads_; }

    int AddListener(AdMediationListener listener) override;
    void RemoveListener(int handle) override;
    bool IsRewardedVideoAvailable() const override { return rewardedLoaded_; }
    AdPlacementInfo GetPlacementInfo(const std::string& placement) const override;
    void ShowRewardedVideo(const std::string& placement) override;
    bool IsInterstitialReady() const override { return interstitialLoaded_; }
    void LoadInterstitial() override;
    void ShowInterstitial(const std::string& placement) override;
    void LoadBanner() override;
    void DestroyBanner() override;
    void OnApplicationPause(bool paused) override;

    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    bool bannerShown() const { return bannerShown_; }
    int rewardedShows() const { return rewardedShows_; }
    std::size_t listeners() const { return listeners_.size(); }
    // The rewarded and clicked notifications at once, without a video.
    void NotifyRewarded(const std::string& placementName, const std::string& adNetwork);
    void NotifyClicked(const std::string& placementName, const std::string& adNetwork);
    const std::vector<bool>& pauseNotifications() const { return pauseNotifications_; }

  private:
    template <class F>
    void Notify(F AdMediationListener::*member, auto... args);
    void LoadRewarded();
    AdImpressionData Impression(const std::string& adUnit, const std::string& placement) const;
    void ScheduleVideo(double elapsed);
    void EndVideo();
    double Now() const;

    SdkScenario::Ads ads_;
    std::vector<std::pair<int, AdMediationListener>> listeners_;
    int nextHandle_ = 1;
    bool rewardedLoaded_ = false, interstitialLoaded_ = false;
    bool playing_ = false, paused_ = false, clicked_ = false, bannerShown_ = false;
    std::uint64_t loadGeneration_ = 0, videoGeneration_ = 0, bannerGeneration_ = 0;
    double videoStartedAt_ = 0, elapsedBeforePause_ = 0;
    std::string placement_;
    int rewardedShows_ = 0;
    std::vector<bool> pauseNotifications_;
};

// Runs `action` on the main thread after `seconds` of virtual real time (at once for 0 or
// less, in the next frame).
void AfterRealSeconds(double seconds, std::function<void()> action);

}  // namespace pw
