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

    Attribution attribution;
    AdvertisingId advertisingId;
    std::optional<double> mediationInitializedAfterSeconds;
    Push push;
    std::vector<NetworkSwitch> network;
    std::optional<OfferwallScenario> offerwall;  // none: the offerwall as it is

    // The scenario of a JSON text, or none with the reason in `error`.
    static std::optional<SdkScenario> Parse(const std::string& jsonText, std::string* error);
    // A device whose attribution answers at once with `userId` and whose advertising id is
    // `advertisingId`.
    static SdkScenario Answering(std::string userId, std::string advertisingId);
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

    const std::vector<PublishedAttributionEvent>& published() const { return published_; }
    void ClearPublished() { published_.clear(); }
    int attributionRequests() const { return attributionRequests_; }

  private:
    SdkScenario::Attribution attribution_;
    SdkScenario::AdvertisingId advertisingId_;
    std::optional<double> mediationAfter_;
    std::vector<PublishedAttributionEvent> published_;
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

// The ad mediation SDK's notifications on the headless host, raised by whoever plays the ads.
class ScriptedAdMediation final : public AdMediationSdk {
  public:
    int AddRewardedListener(Listener listener) override;
    int AddClickedListener(Listener listener) override;
    void RemoveListener(int id) override;

    void NotifyRewarded(const std::string& placementName, const std::string& adNetwork);
    void NotifyClicked(const std::string& placementName, const std::string& adNetwork);
    std::size_t listeners() const { return rewarded_.size() + clicked_.size(); }

  private:
    std::vector<std::pair<int, Listener>> rewarded_, clicked_;
    int nextId_ = 1;
};

// Runs `action` on the main thread after `seconds` of virtual real time (at once for 0 or
// less, in the next frame).
void AfterRealSeconds(double seconds, std::function<void()> action);

}  // namespace pw
