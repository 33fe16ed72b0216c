#pragma once

#include <functional>
#include <string>

#include "cards/identity_check.h"
#include "core/service_singleton.h"
#include "host/offerwall_sdk.h"

namespace pw {

// The identity (face) verification before a payout, through the offerwall SDK: the player's
// status first, their consent when not yet verified, then the verification; the outcome is
// told with a popup.
class FaceVerificationManager : public ServiceSingleton<FaceVerificationManager>,
                                public IdentityCheck {
  public:
    std::string startVerificationTxt =
        "We need to verify your identity, in order to protect your payout.";
    std::string verificationSuccessfullTxt = "Identity verification was successful.";
    std::string verificationPendingTxt = "Verification pending";
    std::string verificationTryAgainLaterTxt = "Try again later";

    // Only a player already verified when this starts gets `successCallback`; one verified in
    // this run gets `tryAgainCallback`.
    void StartVerification(std::function<void()> successCallback,
                           std::function<void()> pendingCallback,
                           std::function<void()> tryAgainCallback);
    void StartFaceVerification(std::function<void()> success, std::function<void()> pending,
                               std::function<void()> tryAgain) override {
        StartVerification(std::move(success), std::move(pending), std::move(tryAgain));
    }

    // The SDK side. Each call replaces the callbacks of a run still under way; absent ones are
    // skipped.
    struct VerifyCallbacks {
        std::function<void(std::function<void()> agree, std::function<void()> cancel)>
            onNotVerified;
        std::function<void()> onBeforeSuccess, onSuccess;
        std::function<void(const std::string&)> onFailure;
        std::function<void()> onCancel, onPending, onTryAgainLater;
    };
    void VerifyIdentity(VerifyCallbacks callbacks);

  protected:
    void OnCreated() override { IdentityCheck::Attach(this); }
    void OnDestroy() override { IdentityCheck::Detach(this); }

  private:
    void OnStatus(FaceVerificationStatus status, const OfferwallError& error);
    void OnVerification(FaceVerificationResult result, const OfferwallError& error);
    void RunFaceVerification();
    void Success();
    void Pending();
    void TryAgainLater();
    void Failure(const std::string& message);

    VerifyCallbacks callbacks_;
    bool consentAsked_ = false;
};

}  // namespace pw
