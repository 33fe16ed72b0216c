#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pw {

// The user-acquisition parameters the offerwall SDK takes with most calls.
struct OfferwallParams {
    std::string uaNetwork;
    std::string uaChannel;
    std::string uaSubPublisherCleartext;
    std::string uaSubPublisherEncrypted;
    std::string placement;

    bool operator==(const OfferwallParams&) const = default;
};

// What the SDK is initialised with besides the application hash.
struct OfferwallOptions {
    std::string userId;
    OfferwallParams params;
};

// The answers of the SDK's identity (face) verification.
enum class FaceVerificationStatus : std::int32_t {
    Verified,
    NotVerified,
    NotInitialized,
    TermsNotAccepted,
    PendingReview,
    MaximumAttemptsReached,
    Error,
};
enum class FaceVerificationResult : std::int32_t {
    Success,
    AlreadyVerified,
    Cancelled,
    NotInitialized,
    TermsNotAccepted,
    LivenessCheckFailed,
    PendingReview,
    MaximumAttemptsReached,
    Error,
};
// What an Error outcome carries.
struct OfferwallError {
    std::string message;
    std::string inner;
};

// The offerwall SDK: partner apps the player installs and plays, whose playtime the provider's
// server reports to the game's backend. Callbacks run on the main thread.
class OfferwallSdk {
  public:
    virtual ~OfferwallSdk() = default;

    virtual void Init(const std::string& appHash, const OfferwallOptions& options,
                      std::function<void()> onSuccess,
                      std::function<void(std::string error)> onError) = 0;
    virtual bool CanShowOfferwall() const = 0;
    virtual void ShowOfferwall(const OfferwallParams& params) = 0;
    // Whether the player has granted the usage-access permission, without which no playtime
    // is counted.
    virtual bool HasAcceptedUsagePermission() const = 0;
    // Runs `action` on the main thread (the SDK's own dispatcher).
    virtual void PostToMainThread(std::function<void()> action) = 0;

    // Identity verification. Outcomes may arrive on any thread; post them to the main thread.
    virtual void FaceVerificationStatusQuery(
        std::function<void(FaceVerificationStatus, OfferwallError)> done) {
        done(FaceVerificationStatus::Error, {"Face verification is not available", ""});
    }
    virtual void StartFaceVerification(
        std::function<void(FaceVerificationResult, OfferwallError)> done) {
        done(FaceVerificationResult::Error, {"Face verification is not available", ""});
    }
};

}  // namespace pw
