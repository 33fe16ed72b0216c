/*
 * Stands in for the ad, attribution and push SDKs, answering from a scenario parsed out of JSON.
 * Requests copy or check their scripted answer and deliver it through AfterRealSeconds, which
 * always leaves the caller's stack first. The ad part is a small state machine: a rewarded video
 * is loaded, shown, perhaps paused, ended and loaded again, with events sent to the registered
 * listeners. Scheduled actions cannot be cancelled, so generation counters let outdated ones
 * recognise themselves and do nothing.
 */
#include "host/headless/scripted_sdks.h"

#include <nlohmann/json.hpp>

#include "host/frame_loop.h"
#include "host/task.h"

namespace pw {
namespace {

// Takes the action by value so that the coroutine holds it across the wait; a reference could
// outlive the caller's object. Zero or negative seconds still wait for the next frame, so the
// action never runs inside the call that scheduled it.
Task<> RunAfter(double seconds, std::function<void()> action) {
    if (seconds > 0) {
        co_await RealSeconds{seconds};
    } else {
        co_await NextFrame{};
    }
    action();
}

// A missing key and null both give an empty string; another type throws, which Parse turns into
// its error text.
std::string Text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        throw std::runtime_error(std::string("\"") + key + "\" must be a string");
    }
    return it->get<std::string>();
}

// Negative numbers are refused along with other types, while missing or null gives the fallback.
double SecondsOf(const nlohmann::json& object, const char* key, double fallback = 0) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_number() || it->get<double>() < 0) {
        throw std::runtime_error(std::string("\"") + key + "\" must be a number of seconds");
    }
    return it->get<double>();
}

// The result points into the parent and is valid only as long as the parent is. Null means the
// section is absent, so callers keep their defaults.
const nlohmann::json* Object(const nlohmann::json& parent, const char* key) {
    auto it = parent.find(key);
    if (it == parent.end() || it->is_null()) {
        return nullptr;
    }
    if (!it->is_object()) {
        throw std::runtime_error(std::string("\"") + key + "\" must be an object");
    }
    return &*it;
}

// Names match exactly, case included. An empty name, which Text gives for a missing key, is
// refused too.
NetworkReachability ReachabilityNamed(const std::string& name) {
    if (name == "none") {
        return NetworkReachability::NotReachable;
    }
    if (name == "carrier") {
        return NetworkReachability::ReachableViaCarrierDataNetwork;
    }
    if (name == "lan") {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    throw std::runtime_error("\"reachability\" is one of \"none\", \"carrier\", \"lan\", not \"" +
                             name + "\"");
}

}  // namespace

// Calls one callback, chosen by member pointer, on every listener that has set it. Because the
// loop runs over a copy, a listener removed during the round is still told, and one added hears
// only the next event.
template <class F>
void ScriptedAdMediation::Notify(F AdMediationListener::*member, auto... args) {
    // A listener may add or remove listeners while it is told.
    const auto listeners = listeners_;
    for (const auto& [handle, listener] : listeners) {
        if (const auto& callback = listener.*member) {
            callback(args...);
        }
    }
}

void ScriptedAdMediation::SetScenario(SdkScenario::Ads ads) {
    ads_ = std::move(ads);
    rewardedLoaded_ = false;
    // Retires a load still under way, so that it cannot mark a video ready under the new scenario.
    // The bump is needed here because LoadRewarded is not always called below.
    ++loadGeneration_;
    // While a video plays, EndVideo does the next load; without listeners, the first AddListener
    // does.
    if (!playing_ && !listeners_.empty()) {
        LoadRewarded();
    }
}

int ScriptedAdMediation::AddListener(AdMediationListener listener) {
    // Like the real SDK, it loads its first video once the game is listening; a host that never
    // shows ads never has a load under way.
    const bool first = listeners_.empty();
    listeners_.emplace_back(nextHandle_, std::move(listener));
    // The list can become empty and fill again, so being first is not enough: a loaded or playing
    // video must not start another load.
    if (first && !rewardedLoaded_ && !playing_) {
        LoadRewarded();
    }
    return nextHandle_++;
}

void ScriptedAdMediation::RemoveListener(int handle) {
    // A handle that is unknown or already removed changes nothing.
    std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

AdPlacementInfo ScriptedAdMediation::GetPlacementInfo(const std::string& placement) const {
    return AdPlacementInfo{placement, "reward", 1};
}

AdImpressionData ScriptedAdMediation::Impression(const std::string& adUnit,
                                                 const std::string& placement) const {
    AdImpressionData data;
    data.adNetwork = ads_.network;
    data.adUnit = adUnit;
    data.placement = placement;
    data.instanceName = ads_.network + " " + adUnit;
    data.country = "ZZ";
    data.revenue = ads_.impressionRevenue;
    data.precision = "estimated";
    return data;
}

double ScriptedAdMediation::Now() const {
    return FrameLoop::Current().realtimeSinceStartup();
}

void ScriptedAdMediation::LoadRewarded() {
    // Raised even when there is no fill, so an earlier load cannot complete afterwards. Only the
    // newest load may set the flag, and no listener is told of it.
    const auto generation = ++loadGeneration_;
    if (!ads_.fill) {
        return;
    }
    AfterRealSeconds(ads_.loadSeconds, [this, generation] {
        if (generation == loadGeneration_) {
            rewardedLoaded_ = true;
        }
    });
}

void ScriptedAdMediation::ShowRewardedVideo(const std::string& placement) {
    // A failed show leaves a loaded video loaded, so it can still be shown once showFails is off.
    // The refusal is reported in the next frame, like the other events.
    if (!rewardedLoaded_ || playing_ || ads_.showFails) {
        AfterRealSeconds(0, [this] {
            Notify(&AdMediationListener::rewardedShowFailed, std::string("No ads to show"));
        });
        return;
    }
    // The loaded video is used up here; the next one is loaded when this one ends.
    rewardedLoaded_ = false;
    playing_ = true;
    clicked_ = false;
    placement_ = placement;
    ++rewardedShows_;
    AfterRealSeconds(0, [this] {
        Notify(&AdMediationListener::rewardedOpened);
        Notify(&AdMediationListener::impressionSucceeded, Impression("rewarded_video", placement_));
    });
    elapsedBeforePause_ = 0;
    // Shown while the application is paused, the video does not start its timers.
    // OnApplicationPause(false) then starts it from the 0 stored above.
    if (!paused_) {
        ScheduleVideo(0);
    }
}

// The rest of the video from `elapsed` seconds into it.
void ScriptedAdMediation::ScheduleVideo(double elapsed) {
    // Retires the click and end timers of an earlier stretch of the same video.
    const auto generation = ++videoGeneration_;
    // Backdated so that time already watched counts: resuming at clock 100 with 10 seconds watched
    // gives 90, and a pause at 105 then yields 15.
    videoStartedAt_ = Now() - elapsed;
    // A viewer who closes early ends the video at closeAfterSeconds, even if that is longer than
    // videoSeconds.
    const double length =
        ads_.viewer == SdkScenario::Ads::Viewer::Watch ? ads_.videoSeconds : ads_.closeAfterSeconds;
    // A click at or after the end is dropped, and clicked_ keeps a resumed video from clicking
    // twice. With a length of 30, a click at 10 and a pause at 4, resuming schedules the click in
    // 6 seconds and the end in 26.
    if (ads_.clickAtSeconds && !clicked_ && *ads_.clickAtSeconds < length) {
        AfterRealSeconds(*ads_.clickAtSeconds - elapsed, [this, generation] {
            if (generation == videoGeneration_ && !clicked_) {
                clicked_ = true;
                Notify(&AdMediationListener::rewardedClicked, GetPlacementInfo(placement_),
                       AdInfo{ads_.network});
            }
        });
    }
    AfterRealSeconds(length - elapsed, [this, generation] {
        if (generation == videoGeneration_) {
            EndVideo();
        }
    });
}

void ScriptedAdMediation::EndVideo() {
    playing_ = false;
    // Retires timers that are still waiting, so nothing from this video fires after its end.
    ++videoGeneration_;
    const bool earned = ads_.viewer == SdkScenario::Ads::Viewer::Watch;
    // Taken now because the late reward runs in another frame, when placement_ may already belong
    // to another show.
    const AdPlacementInfo info = GetPlacementInfo(placement_);
    const AdInfo served{ads_.network};
    // The reward comes before or after the closing event, as scripted, because games have to cope
    // with both orders. After closing it arrives a frame later, not in the same round of events.
    if (earned && !ads_.rewardAfterClose) {
        Notify(&AdMediationListener::rewardedRewarded, info, served);
    }
    Notify(&AdMediationListener::rewardedClosed);
    if (earned && ads_.rewardAfterClose) {
        AfterRealSeconds(0, [this, info, served] {
            Notify(&AdMediationListener::rewardedRewarded, info, served);
        });
    }
    LoadRewarded();
}

void ScriptedAdMediation::LoadInterstitial() {
    // Already loaded: no wait and no second ready event. Calls made before the first answer
    // arrives each get an answer of their own.
    if (interstitialLoaded_) {
        return;
    }
    // The fill is copied at the call, so a scenario set during the wait does not change this
    // answer.
    AfterRealSeconds(ads_.loadSeconds, [this, fill = ads_.fill] {
        if (fill) {
            interstitialLoaded_ = true;
            Notify(&AdMediationListener::interstitialReady);
        } else {
            Notify(&AdMediationListener::interstitialLoadFailed, std::string("No fill"));
        }
    });
}

void ScriptedAdMediation::ShowInterstitial(const std::string& placement) {
    (void)placement;
    if (!interstitialLoaded_) {
        AfterRealSeconds(0, [this] {
            Notify(&AdMediationListener::interstitialShowFailed, std::string("No ads to show"));
        });
        return;
    }
    // Used up by the show. Unlike the rewarded video, nothing loads the next one until the game
    // asks.
    interstitialLoaded_ = false;
    AfterRealSeconds(0, [this, placement] {
        Notify(&AdMediationListener::interstitialShowSucceeded);
        Notify(&AdMediationListener::interstitialOpened);
        Notify(&AdMediationListener::impressionSucceeded,
               Impression("interstitial", placement.empty() ? "DefaultInterstitial" : placement));
    });
    // Counted from the call that shows it. This timer is not tied to OnApplicationPause, so a
    // pause does not hold the interstitial open.
    AfterRealSeconds(ads_.videoSeconds,
                     [this] { Notify(&AdMediationListener::interstitialClosed); });
}

void ScriptedAdMediation::LoadBanner() {
    // A newer load replaces one under way, and the older one then reports neither success nor
    // failure.
    const auto generation = ++bannerGeneration_;
    AfterRealSeconds(ads_.loadSeconds, [this, generation, fill = ads_.fill] {
        if (generation != bannerGeneration_) {
            return;
        }
        if (fill) {
            bannerShown_ = true;
            Notify(&AdMediationListener::bannerLoaded);
        } else {
            Notify(&AdMediationListener::bannerLoadFailed, std::string("No fill"));
        }
    });
}

void ScriptedAdMediation::DestroyBanner() {
    bannerShown_ = false;
}

void ScriptedAdMediation::OnApplicationPause(bool paused) {
    // Recorded before the check for repeats, so the list holds each notification as it came.
    pauseNotifications_.push_back(paused);
    // A repeated pause would otherwise measure the elapsed time again and count the time spent
    // away as watched.
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    if (!playing_) {
        return;
    }
    if (paused) {
        // With the video started at clock 90 and a pause at 105, 15 seconds are kept for the
        // resume.
        elapsedBeforePause_ = Now() - videoStartedAt_;
        ++videoGeneration_;  // the video's time stands still
    } else {
        // From the first frame back: the time spent away is only on the clock from then.
        const auto generation = ++videoGeneration_;
        AfterRealSeconds(0, [this, generation] {
            if (generation == videoGeneration_ && playing_ && !paused_) {
                ScheduleVideo(elapsedBeforePause_);
            }
        });
    }
}

// Callers get nothing back to cancel with. An action that may become outdated has to check that
// for itself, and whatever it captures has to live until it runs.
void AfterRealSeconds(double seconds, std::function<void()> action) {
    (void)RunAfter(seconds, std::move(action));
}

SdkScenario SdkScenario::Answering(std::string userId, std::string advertisingId) {
    SdkScenario s;
    AttributionResponse answer;
    answer.userId = std::move(userId);
    s.attribution.answer = answer;
    s.advertisingId.id = std::move(advertisingId);
    // Zero means the next frame, not inside the call that asks.
    s.mediationInitializedAfterSeconds = 0;
    return s;
}

SdkScenario SdkScenario::ForDevice(const std::string& deviceId) {
    // Both ids derive from the device id, so the same device gets the same answers in each run:
    // "a1" gives "headless-a1" and "adid-a1".
    return Answering("headless-" + deviceId, "adid-" + deviceId);
}

// Reads every section into a fresh scenario and stops at the first fault. JSON syntax errors and
// the checks here both arrive as exceptions, so callers see a single outcome: a complete scenario,
// or none with the reason.
std::optional<SdkScenario> SdkScenario::Parse(const std::string& jsonText, std::string* error) {
    try {
        const auto json = nlohmann::json::parse(jsonText);
        if (!json.is_object()) {
            throw std::runtime_error("the scenario must be a JSON object");
        }
        SdkScenario s;
        if (const auto* a = Object(json, "attribution")) {
            s.attribution.delaySeconds = SecondsOf(*a, "delaySeconds");
            // An "error" key wins over the answer fields beside it. The answer then stays unset,
            // which is what makes RequestAttribution take its error path.
            if (a->contains("error")) {
                s.attribution.error = Text(*a, "error");
            } else {
                AttributionResponse r;
                r.userId = Text(*a, "userId");
                r.campaignName = Text(*a, "campaignName");
                r.channelName = Text(*a, "channelName");
                r.networkName = Text(*a, "networkName");
                r.installId = Text(*a, "installId");
                r.sourceId = Text(*a, "sourceId");
                r.sourcePlacement = Text(*a, "sourcePlacement");
                r.sourceBundleId = Text(*a, "sourceBundleId");
                s.attribution.answer = r;
            }
        } else {
            // Leaving the section out means a failing request, not one that never answers.
            s.attribution.error = "no attribution in the scenario";
        }
        if (const auto* a = Object(json, "advertisingId")) {
            s.advertisingId.delaySeconds = SecondsOf(*a, "delaySeconds");
            const auto fail = a->find("fail");
            // A missing id is read as an empty string and still counts as an answer; "fail": true
            // skips setting it.
            if (fail == a->end() || !fail->is_boolean() || !fail->get<bool>()) {
                s.advertisingId.id = Text(*a, "id");
            }
        }
        // An explicit null passes this check and is read as 0 seconds, whereas leaving the key out
        // keeps the default.
        if (json.contains("mediationInitializedAfterSeconds")) {
            s.mediationInitializedAfterSeconds =
                SecondsOf(json, "mediationInitializedAfterSeconds");
        }
        if (const auto* p = Object(json, "push")) {
            // Checked first because Text gives an empty string for a missing key, which would
            // overwrite the default.
            if (p->contains("status")) {
                s.push.status = Text(*p, "status");
            }
            if (p->contains("token")) {
                s.push.token = Text(*p, "token");
            }
            s.push.tokenAfterSeconds = SecondsOf(*p, "tokenAfterSeconds");
        }
        if (const auto* a = Object(json, "ads")) {
            // Missing or null gives the fallback; anything else that is not a boolean throws.
            auto flag = [a](const char* key, bool fallback) {
                auto it = a->find(key);
                if (it == a->end() || it->is_null()) {
                    return fallback;
                }
                if (!it->is_boolean()) {
                    throw std::runtime_error(std::string("\"") + key + "\" must be true or false");
                }
                return it->get<bool>();
            };
            s.ads.fill = flag("fill", s.ads.fill);
            s.ads.loadSeconds = SecondsOf(*a, "loadSeconds", s.ads.loadSeconds);
            s.ads.videoSeconds = SecondsOf(*a, "videoSeconds", s.ads.videoSeconds);
            s.ads.closeAfterSeconds = SecondsOf(*a, "closeAfterSeconds", s.ads.closeAfterSeconds);
            s.ads.rewardAfterClose = flag("rewardAfterClose", false);
            s.ads.showFails = flag("showFails", false);
            // Null means no click at all, while 0 is a real click, due in the first frame after
            // the start.
            if (a->contains("clickAtSeconds") && !(*a)["clickAtSeconds"].is_null()) {
                s.ads.clickAtSeconds = SecondsOf(*a, "clickAtSeconds");
            }
            if (a->contains("viewer")) {
                const std::string viewer = Text(*a, "viewer");
                if (viewer == "watch") {
                    s.ads.viewer = SdkScenario::Ads::Viewer::Watch;
                } else if (viewer == "close") {
                    s.ads.viewer = SdkScenario::Ads::Viewer::CloseEarly;
                } else {
                    throw std::runtime_error("\"viewer\" is one of \"watch\", \"close\", not \"" +
                                             viewer + "\"");
                }
            }
            if (a->contains("network")) {
                s.ads.network = Text(*a, "network");
            }
        }
        if (auto it = json.find("network"); it != json.end() && !it->is_null()) {
            if (!it->is_array()) {
                throw std::runtime_error("\"network\" must be a list");
            }
            for (const auto& entry : *it) {
                if (!entry.is_object()) {
                    throw std::runtime_error("each \"network\" entry must be an object");
                }
                // Entries keep the order they are written in and are not sorted by time. A missing
                // "atSeconds" is 0, but "reachability" has to be given.
                s.network.push_back({SecondsOf(entry, "atSeconds"),
                                     ReachabilityNamed(Text(entry, "reachability"))});
            }
        }
        if (auto it = json.find("offerwall"); it != json.end() && !it->is_null()) {
            s.offerwall = OfferwallScenario::FromJson(*it);
        }
        return s;
    } catch (const std::exception& e) {
        // The caller may pass null when the reason does not matter.
        if (error != nullptr) {
            *error = e.what();
        }
        return std::nullopt;
    }
}

// Applies to requests made from now on; those already waiting hold copies of their answers.
void ScriptedAttribution::SetScenario(SdkScenario::Attribution attribution,
                                      SdkScenario::AdvertisingId adId,
                                      std::optional<double> mediationAfter) {
    attribution_ = std::move(attribution);
    advertisingId_ = std::move(adId);
    mediationAfter_ = mediationAfter;
}

void ScriptedAttribution::RequestAttribution(std::function<void(AttributionResponse)> onReady,
                                             std::function<void(std::string)> onError) {
    ++attributionRequests_;
    // Whether it succeeds is decided at the call by the presence of an answer. One of the two
    // callbacks is due after the delay, and an empty one is skipped.
    if (attribution_.answer) {
        AfterRealSeconds(attribution_.delaySeconds,
                         [answer = *attribution_.answer, onReady = std::move(onReady)] {
                             if (onReady) {
                                 onReady(answer);
                             }
                         });
    } else {
        AfterRealSeconds(attribution_.delaySeconds,
                         [error = attribution_.error, onError = std::move(onError)] {
                             if (onError) {
                                 onError(error);
                             }
                         });
    }
}

void ScriptedAttribution::UseAdImpressionAdapter(AdImpressionAdapter& adapter) {
    // The adapter's receiver captures this object, which therefore has to outlive the adapter's
    // last impression.
    adapter.Receive([this](const AdImpressionData& data) { impressions_.push_back(data); });
}

void ScriptedAttribution::OnMediationInitialized(std::function<void()> callback) {
    // Without a scripted time the callback is dropped and never runs, which plays a mediation that
    // does not come up.
    if (mediationAfter_ && callback) {
        AfterRealSeconds(*mediationAfter_, std::move(callback));
    }
}

void ScriptedAttribution::RequestAdvertisingId(std::function<void(std::string)> onSuccess,
                                               std::function<void()> onFailure) {
    // An empty id is still an id and goes to onSuccess; only an unset one leads to onFailure.
    if (advertisingId_.id) {
        AfterRealSeconds(advertisingId_.delaySeconds,
                         [id = *advertisingId_.id, onSuccess = std::move(onSuccess)] {
                             if (onSuccess) {
                                 onSuccess(id);
                             }
                         });
    } else {
        AfterRealSeconds(advertisingId_.delaySeconds, [onFailure = std::move(onFailure)] {
            if (onFailure) {
                onFailure();
            }
        });
    }
}

// The kind tells readers which fields are filled: a name alone here, the name with three details
// in the overload below, and the typed event in PublishTypedEvent.
void ScriptedAttribution::PublishEvent(const std::string& name) {
    PublishedAttributionEvent e;
    e.kind = PublishedAttributionEvent::Kind::Simple;
    e.name = name;
    published_.push_back(std::move(e));
}

void ScriptedAttribution::PublishEvent(const std::string& name, const std::string& category,
                                       const std::string& element, const std::string& action) {
    PublishedAttributionEvent e;
    e.kind = PublishedAttributionEvent::Kind::Detailed;
    e.name = name;
    e.category = category;
    e.element = element;
    e.action = action;
    published_.push_back(std::move(e));
}

void ScriptedAttribution::PublishTypedEvent(const AttributionTypedEvent& event) {
    PublishedAttributionEvent e;
    e.kind = PublishedAttributionEvent::Kind::Typed;
    e.typed = event;
    published_.push_back(std::move(e));
}

// Sends the reward inside the call and for the given placement, whether or not a video is playing.
// The state of the video is left alone.
void ScriptedAdMediation::NotifyRewarded(const std::string& placementName,
                                         const std::string& adNetwork) {
    Notify(&AdMediationListener::rewardedRewarded, GetPlacementInfo(placementName),
           AdInfo{adNetwork});
}

// Also immediate. It does not set clicked_, so a click scripted for the playing video still
// follows.
void ScriptedAdMediation::NotifyClicked(const std::string& placementName,
                                        const std::string& adNetwork) {
    Notify(&AdMediationListener::rewardedClicked, GetPlacementInfo(placementName),
           AdInfo{adNetwork});
}

void ScriptedPushMessaging::CheckAndFixDependencies(std::function<void(std::string)> done) {
    // The status is copied, so the answer is the one scripted at the time of the call.
    AfterRealSeconds(0, [status = push_.status, done = std::move(done)] {
        if (done) {
            done(status);
        }
    });
}

void ScriptedPushMessaging::OnTokenReceived(std::function<void(std::string)> callback) {
    // Without a scripted token the callback is dropped. Otherwise it gets the token once and is
    // not kept for later ones.
    if (push_.token && callback) {
        AfterRealSeconds(
            push_.tokenAfterSeconds,
            [token = *push_.token, callback = std::move(callback)] { callback(token); });
    }
}

void ScriptedPushMessaging::OnMessageReceived(std::function<void(std::string)> callback) {
    if (callback) {
        messageListeners_.push_back(std::move(callback));
    }
}

void ScriptedPushMessaging::SendMessage(const std::string& message) {
    // Runs inside the call, in order of registration. Unlike Notify this loops over the live list,
    // so a listener must not register another one while it is told.
    for (const auto& listener : messageListeners_) {
        listener(message);
    }
}

}  // namespace pw
