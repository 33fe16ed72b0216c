#include "monetization/face_verification_manager.h"

#include <utility>

#include "core/global_callbacks.h"
#include "monetization/adjoe_manager.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

void Run(const std::function<void()>& f) {
    if (f) {
        f();
    }
}

void ShowMessage(const std::string& text) {
    if (PopupFactory* factory = PopupFactory::instance()) {
        factory->ShowSimplePopup("", text);
    }
}

}  // namespace

void FaceVerificationManager::StartVerification(std::function<void()> successCallback,
                                                std::function<void()> pendingCallback,
                                                std::function<void()> tryAgainCallback) {
    consentAsked_ = false;
    AdjoeManager::VerifyCallbacks callbacks;
    callbacks.onNotVerified = [this](std::function<void()> agree, std::function<void()> cancel) {
        consentAsked_ = true;
        PopupFactory* factory = PopupFactory::instance();
        if (factory == nullptr) {
            Run(cancel);
            return;
        }
        factory->ShowGenericPopup(
            "", startVerificationTxt,
            [agree] {
                GlobalCallbacks::OnAdjoeAgreeVerification.NotifyAction();
                Run(agree);
            },
            [cancel] {
                GlobalCallbacks::OnAdjoeCancelVerification.NotifyAction();
                Run(cancel);
            });
    };
    callbacks.onSuccess = [this, successCallback, tryAgainCallback] {
        // Verified in this run: the payout waits for the next claim.
        Run(consentAsked_ ? tryAgainCallback : successCallback);
    };
    callbacks.onFailure = [](const std::string& message) { ShowMessage(message); };
    callbacks.onPending = [this, pendingCallback] {
        ShowMessage(verificationPendingTxt);
        Run(pendingCallback);
    };
    callbacks.onTryAgainLater = [this, tryAgainCallback] {
        ShowMessage(verificationTryAgainLaterTxt);
        Run(tryAgainCallback);
    };
    if (AdjoeManager* offerwall = AdjoeManager::instance()) {
        offerwall->VerifyIdentity(std::move(callbacks));
    } else {
        ShowMessage(AdjoeManager::verificationNotInitializedText);
    }
}

}  // namespace pw
