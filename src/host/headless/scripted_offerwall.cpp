/*
 * Plays an offerwall provider from a scenario: initialisation with scripted failures, showings
 * that last a set play time, and the booking of what was earned. Init has to succeed before a
 * showing opens, and the user id it was given is the one booked when the showing closes. The
 * delayed steps run through AfterRealSeconds, so SDK callbacks come in a later frame. The booker
 * is pluggable; the one here posts to the backend's operator API.
 */
#include "host/headless/scripted_offerwall.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "host/frame_loop.h"
#include "host/headless/scripted_sdks.h"
#include "host/web_request.h"

namespace pw {
namespace {

// Reads one optional key: missing or null gives the fallback, and a wrong type or a negative
// number throws with the key's name. For an int, 1.5 is refused because it is not stored as an
// integer; for a double, a plain 5 is accepted.
template <class T>
T Field(const nlohmann::json& object, const char* key, T fallback, const char* what) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return fallback;
    }
    bool ok = false;
    // bool has to be tested before the integral branch, since std::is_integral_v<bool> is true and
    // would demand a number.
    if constexpr (std::is_same_v<T, bool>) {
        ok = it->is_boolean();
    } else if constexpr (std::is_same_v<T, std::string>) {
        ok = it->is_string();
    } else if constexpr (std::is_integral_v<T>) {
        ok = it->is_number_integer() && it->get<T>() >= 0;
    } else {
        ok = it->is_number() && it->get<T>() >= 0;
    }
    if (!ok) {
        throw std::runtime_error(std::string("\"offerwall\": \"") + key + "\" must be " + what);
    }
    return it->get<T>();
}

// Keeps user ids that could leave the path segment out of the address.
bool IsPathSafe(const std::string& id) {
    if (id.empty() || id.size() > 128) {
        return false;
    }
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

OfferwallScenario OfferwallScenario::FromJson(const nlohmann::json& object) {
    if (!object.is_object()) {
        throw std::runtime_error("\"offerwall\" must be an object");
    }
    // The fresh struct supplies the fallbacks, so the defaults are written only in its
    // declaration.
    OfferwallScenario s;
    s.initDelaySeconds =
        Field<double>(object, "initDelaySeconds", s.initDelaySeconds, "a number of seconds");
    s.initFailures = Field<int>(object, "initFailures", s.initFailures, "a whole number");
    s.initError = Field<std::string>(object, "initError", s.initError, "a string");
    s.canShow = Field<bool>(object, "canShow", s.canShow, "true or false");
    s.usagePermission = Field<bool>(object, "usagePermission", s.usagePermission, "true or false");
    s.playMinutes = Field<double>(object, "playMinutes", s.playMinutes, "a number of minutes");
    s.vouchersPerMinute =
        Field<double>(object, "vouchersPerMinute", s.vouchersPerMinute, "a number");
    return s;
}

// The returned function owns the address and the token and can be called many times. A refused
// user id is answered inside the call, before any request is made.
PlaytimeBooker OperatorApiBooker(std::string baseUrl, std::string adminToken) {
    return [baseUrl = std::move(baseUrl), adminToken = std::move(adminToken)](
               const std::string& userId, std::int64_t amount, std::function<void(bool)> done) {
        if (!IsPathSafe(userId)) {
            done(false);
            return;
        }
        WebRequest request;
        request.method = "POST";
        request.url = baseUrl + "/admin/v1/users/" + userId + "/playtime";
        request.body = nlohmann::json{{"amount", amount}}.dump();
        request.headers = {{"Authorization", "Bearer " + adminToken},
                           {"Content-Type", "application/json"}};
        request.timeoutSeconds = 30;
        auto op = FrameLoop::Current().web().Send(std::move(request));
        // The callback keeps its own copy of op to read the response from. Only status 200 counts
        // as taken, not other 2xx codes.
        op->OnCompleted([op, done = std::move(done)] { done(op->response().status == 200); });
    };
}

// Counters and the initialised state carry over. A new initFailures is compared with all Init
// calls so far: after three calls, a value of 2 makes no further call fail.
void ScriptedOfferwall::SetScenario(OfferwallScenario scenario) {
    scenario_ = std::move(scenario);
}

void ScriptedOfferwall::Init(const std::string& appHash, const OfferwallOptions& options,
                             std::function<void()> onSuccess,
                             std::function<void(std::string error)> onError) {
    ++initCalls_;
    lastAppHash_ = appHash;
    lastOptions_ = options;
    // Decided at the call, together with the error text, so a scenario set during the wait does
    // not change this answer. With initFailures 2, calls 1 and 2 fail and call 3 succeeds.
    const bool fails = initCalls_ <= scenario_.initFailures;
    AfterRealSeconds(scenario_.initDelaySeconds,
                     [this, fails, error = scenario_.initError, onSuccess = std::move(onSuccess),
                      onError = std::move(onError)] {
                         // Set before the callbacks run, so the game can open the offerwall from
                         // within onSuccess.
                         initialized_ = !fails;
                         if (fails) {
                             if (onError) {
                                 onError(error);
                             }
                         } else if (onSuccess) {
                             onSuccess();
                         }
                     });
}

void ScriptedOfferwall::ShowOfferwall(const OfferwallParams& params) {
    if (!CanShowOfferwall() || showing_) {
        return;
    }
    ++shows_;
    lastShowParams_ = params;
    showing_ = true;
    // Minutes become seconds: 2.5 minutes close the offerwall after 150 seconds, and 0 closes it
    // in the next frame.
    AfterRealSeconds(scenario_.playMinutes * 60, [this] { Close(); });
}

// The player is back from the partner apps: the provider books whole vouchers and carries the
// fraction over to the next session.
void ScriptedOfferwall::Close() {
    showing_ = false;
    // The permission is read on return, so one granted during the showing counts for the whole
    // session.
    if (!scenario_.usagePermission) {
        return;  // without the permission no playtime is counted
    }
    // At 2.5 minutes and 1 voucher a minute, the first session earns 2.5, books 2 and keeps 0.5;
    // the second reaches 3.0 and books 3.
    const double earned = scenario_.playMinutes * scenario_.vouchersPerMinute + earnedRemainder_;
    const auto amount = static_cast<std::int64_t>(std::floor(earned));
    earnedRemainder_ = earned - static_cast<double>(amount);
    // The remainder is already stored, so sessions too short for a whole voucher still add up.
    if (amount <= 0 || !booker_) {
        return;
    }
    // Counted before the call because a booker may answer at once, as OperatorApiBooker does for a
    // refused id.
    ++inFlight_;
    booker_(lastOptions_.userId, amount, [this, amount](bool taken) {
        --inFlight_;
        if (taken) {
            booked_ += amount;
        } else {
            ++refused_;
        }
    });
}

void ScriptedOfferwall::PostToMainThread(std::function<void()> action) {
    AfterRealSeconds(0, std::move(action));
}

}  // namespace pw
