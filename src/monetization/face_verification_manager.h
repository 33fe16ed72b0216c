#pragma once

#include <functional>
#include <string>

#include "cards/identity_check.h"
#include "core/service_singleton.h"

namespace pw {

// The identity (face) verification before a payout, run by the offerwall manager: the
// player's consent is asked when not yet verified, and the outcome is told with a popup.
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

  protected:
    void OnCreated() override { IdentityCheck::Attach(this); }
    void OnDestroy() override { IdentityCheck::Detach(this); }

  private:
    bool consentAsked_ = false;
};

}  // namespace pw
