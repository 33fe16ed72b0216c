#include "host/headless/scripted_sdks.h"

#include <nlohmann/json.hpp>

#include "host/frame_loop.h"
#include "host/task.h"

namespace pw {
namespace {

Task<> RunAfter(double seconds, std::function<void()> action) {
    if (seconds > 0) {
        co_await RealSeconds{seconds};
    } else {
        co_await NextFrame{};
    }
    action();
}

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

void AfterRealSeconds(double seconds, std::function<void()> action) {
    (void)RunAfter(seconds, std::move(action));
}

SdkScenario SdkScenario::Answering(std::string userId, std::string advertisingId) {
    SdkScenario s;
    AttributionResponse answer;
    answer.userId = std::move(userId);
    s.attribution.answer = answer;
    s.advertisingId.id = std::move(advertisingId);
    s.mediationInitializedAfterSeconds = 0;
    return s;
}

std::optional<SdkScenario> SdkScenario::Parse(const std::string& jsonText, std::string* error) {
    try {
        const auto json = nlohmann::json::parse(jsonText);
        if (!json.is_object()) {
            throw std::runtime_error("the scenario must be a JSON object");
        }
        SdkScenario s;
        if (const auto* a = Object(json, "attribution")) {
            s.attribution.delaySeconds = SecondsOf(*a, "delaySeconds");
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
            s.attribution.error = "no attribution in the scenario";
        }
        if (const auto* a = Object(json, "advertisingId")) {
            s.advertisingId.delaySeconds = SecondsOf(*a, "delaySeconds");
            const auto fail = a->find("fail");
            if (fail == a->end() || !fail->is_boolean() || !fail->get<bool>()) {
                s.advertisingId.id = Text(*a, "id");
            }
        }
        if (json.contains("mediationInitializedAfterSeconds")) {
            s.mediationInitializedAfterSeconds =
                SecondsOf(json, "mediationInitializedAfterSeconds");
        }
        if (const auto* p = Object(json, "push")) {
            if (p->contains("status")) {
                s.push.status = Text(*p, "status");
            }
            if (p->contains("token")) {
                s.push.token = Text(*p, "token");
            }
            s.push.tokenAfterSeconds = SecondsOf(*p, "tokenAfterSeconds");
        }
        if (auto it = json.find("network"); it != json.end() && !it->is_null()) {
            if (!it->is_array()) {
                throw std::runtime_error("\"network\" must be a list");
            }
            for (const auto& entry : *it) {
                if (!entry.is_object()) {
                    throw std::runtime_error("each \"network\" entry must be an object");
                }
                s.network.push_back({SecondsOf(entry, "atSeconds"),
                                     ReachabilityNamed(Text(entry, "reachability"))});
            }
        }
        if (auto it = json.find("offerwall"); it != json.end() && !it->is_null()) {
            s.offerwall = OfferwallScenario::FromJson(*it);
        }
        return s;
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
        return std::nullopt;
    }
}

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

void ScriptedAttribution::OnMediationInitialized(std::function<void()> callback) {
    if (mediationAfter_ && callback) {
        AfterRealSeconds(*mediationAfter_, std::move(callback));
    }
}

void ScriptedAttribution::RequestAdvertisingId(std::function<void(std::string)> onSuccess,
                                               std::function<void()> onFailure) {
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

int ScriptedAdMediation::AddRewardedListener(Listener listener) {
    rewarded_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

int ScriptedAdMediation::AddClickedListener(Listener listener) {
    clicked_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void ScriptedAdMediation::RemoveListener(int id) {
    std::erase_if(rewarded_, [id](const auto& l) { return l.first == id; });
    std::erase_if(clicked_, [id](const auto& l) { return l.first == id; });
}

void ScriptedAdMediation::NotifyRewarded(const std::string& placementName,
                                         const std::string& adNetwork) {
    const auto listeners = rewarded_;  // a listener may remove itself
    for (const auto& [id, listener] : listeners) {
        listener(placementName, adNetwork);
    }
}

void ScriptedAdMediation::NotifyClicked(const std::string& placementName,
                                        const std::string& adNetwork) {
    const auto listeners = clicked_;
    for (const auto& [id, listener] : listeners) {
        listener(placementName, adNetwork);
    }
}

void ScriptedPushMessaging::CheckAndFixDependencies(std::function<void(std::string)> done) {
    AfterRealSeconds(0, [status = push_.status, done = std::move(done)] {
        if (done) {
            done(status);
        }
    });
}

void ScriptedPushMessaging::OnTokenReceived(std::function<void(std::string)> callback) {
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
    for (const auto& listener : messageListeners_) {
        listener(message);
    }
}

}  // namespace pw
