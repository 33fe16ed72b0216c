#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "host/offerwall_sdk.h"

namespace pw {

// What the scripted offerwall does, read from the "offerwall" object of a scenario:
//
//   {"initDelaySeconds": 1, "initFailures": 2, "initError": "text",
//    "canShow": true, "usagePermission": true,
//    "playMinutes": 5, "vouchersPerMinute": 1}
//
// The first `initFailures` initialisations fail with `initError`, every later one succeeds;
// each answers after `initDelaySeconds` of virtual real time. Each showing of the offerwall is
// `playMinutes` of play in partner apps (virtual time); when the player comes back the
// provider books the earnings. Every key may be left out.
struct OfferwallScenario {
    double initDelaySeconds = 0.5;
    int initFailures = 0;
    std::string initError = "offerwall initialisation failed";
    bool canShow = true;
    bool usagePermission = true;
    double playMinutes = 0;
    double vouchersPerMinute = 1;

    // The scenario of a JSON object; throws std::runtime_error with the reason.
    static OfferwallScenario FromJson(const nlohmann::json& object);
};

// The provider's server: books what a user earned in partner apps with the game's backend.
// Given the user id and the whole vouchers earned; reports whether the booking was taken.
using PlaytimeBooker =
    std::function<void(const std::string& userId, std::int64_t amount, std::function<void(bool)>)>;

// A booker that posts to the backend's operator API at `baseUrl` ("/admin/v1/users/{id}/
// playtime") with the operator's bearer token, as the provider's server would.
PlaytimeBooker OperatorApiBooker(std::string baseUrl, std::string adminToken);

// What the scripted identity verification answers, after `delaySeconds` of virtual real time:
// the status query first, then (when the player agrees) the verification itself. Once a
// verification succeeds the status reads verified.
struct FaceVerificationScript {
    FaceVerificationStatus status = FaceVerificationStatus::Verified;
    FaceVerificationResult result = FaceVerificationResult::Success;
    OfferwallError error{"verification error", "inner error"};
    double delaySeconds = 1;

    // The outcome a name gives (the status, then the verification when the status is not
    // verified): "verified", "agree" (not verified, then verified), "already-verified",
    // "cancelled", "pending", "review", "max-attempts", "verify-max-attempts",
    // "not-initialized", "terms", "error", "liveness", "verify-error"; none for another name.
    static std::optional<FaceVerificationScript> Named(const std::string& outcome);
};

// The offerwall SDK of the headless host.
class ScriptedOfferwall final : public OfferwallSdk {
  public:
    void SetScenario(OfferwallScenario scenario);
    const OfferwallScenario& scenario() const { return scenario_; }
    void SetBooker(PlaytimeBooker booker) { booker_ = std::move(booker); }
    void SetUsagePermission(bool granted) { scenario_.usagePermission = granted; }

    void Init(const std::string& appHash, const OfferwallOptions& options,
              std::function<void()> onSuccess,
              std::function<void(std::string error)> onError) override;
    bool CanShowOfferwall() const override { return initialized_ && scenario_.canShow; }
    void ShowOfferwall(const OfferwallParams& params) override;
    bool HasAcceptedUsagePermission() const override { return scenario_.usagePermission; }
    void PostToMainThread(std::function<void()> action) override;
    void SetFaceVerification(FaceVerificationScript script) { faceVerification_ = script; }
    void FaceVerificationStatusQuery(
        std::function<void(FaceVerificationStatus, OfferwallError)> done) override;
    void StartFaceVerification(
        std::function<void(FaceVerificationResult, OfferwallError)> done) override;
    int faceVerificationQueries() const { return statusQueries_; }
    int faceVerificationsStarted() const { return verificationsStarted_; }

    int initCalls() const { return initCalls_; }
    const std::string& lastAppHash() const { return lastAppHash_; }
    const OfferwallOptions& lastOptions() const { return lastOptions_; }
    int shows() const { return shows_; }
    const OfferwallParams& lastShowParams() const { return lastShowParams_; }
    bool showing() const { return showing_; }
    // Vouchers the provider has booked with the backend so far, and bookings refused.
    std::int64_t booked() const { return booked_; }
    int bookingsRefused() const { return refused_; }
    int bookingsInFlight() const { return inFlight_; }

  private:
    void Close();

    OfferwallScenario scenario_;
    PlaytimeBooker booker_;
    int initCalls_ = 0;
    bool initialized_ = false;
    std::string lastAppHash_;
    OfferwallOptions lastOptions_;
    int shows_ = 0;
    OfferwallParams lastShowParams_;
    bool showing_ = false;
    std::int64_t booked_ = 0;
    int refused_ = 0;
    int inFlight_ = 0;
    double earnedRemainder_ = 0;
    FaceVerificationScript faceVerification_;
    int statusQueries_ = 0, verificationsStarted_ = 0;
};

}  // namespace pw
