/*
 * Runs one identity verification at a time against the offerwall SDK and turns its answers into
 * popups, global notifications and the caller's callbacks. A run goes from the status query to
 * OnStatus, then, if the player is not verified and agrees, through RunFaceVerification to
 * OnVerification. Both handlers end in the same four outcome methods, which notify the global
 * listeners first and then run the matching entry of callbacks_. That member holds the callbacks
 * of the current run, so it must be filled before the SDK is asked.
 */
#include "online/face_verification_manager.h"

#include <utility>

#include "core/global_callbacks.h"
#include "host/frame_loop.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

constexpr const char* kNotInitialized = "Verification failed.\n Adjoe SDK is not initialized.";
constexpr const char* kTermsNotAccepted =
    "Verification failed.\n Terms of Service were not accepted.";
constexpr const char* kLivenessFailed =
    "Verification failed.\n Game is not installed from Google Play.";

// Callbacks are optional throughout, and calling an empty std::function would throw, so an absent
// one is skipped here.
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

// The two parts go on separate lines: message "A" with inner "B" gives "A\nB", and an empty inner
// text leaves a trailing line break.
std::string ErrorText(const OfferwallError& error) {
    return error.message + "\n" + error.inner;
}

// Looked up afresh for each request. Callers treat null as an SDK that is not initialized.
OfferwallSdk* Sdk() {
    return FrameLoop::Current().platform().Offerwall();
}

}  // namespace

void FaceVerificationManager::StartVerification(std::function<void()> successCallback,
                                                std::function<void()> pendingCallback,
                                                std::function<void()> tryAgainCallback) {
    // The manager is reused between runs. A true left over from an earlier run would send a player
    // who is already verified to tryAgainCallback instead of successCallback.
    consentAsked_ = false;
    VerifyCallbacks callbacks;
    // Set before the popup is tried, because reaching this point already means the status query
    // did not find the player verified.
    callbacks.onNotVerified = [this](std::function<void()> agree, std::function<void()> cancel) {
        consentAsked_ = true;
        PopupFactory* factory = PopupFactory::instance();
        // Without a popup consent cannot be asked, so this counts as a cancel and no verification
        // starts.
        if (factory == nullptr) {
            Run(cancel);
            return;
        }
        factory->ShowGenericPopup(
            "", startVerificationTxt,
            [agree] {
                // Listeners hear of the choice before agree runs, since agree starts the SDK
                // verification at once.
                GlobalCallbacks::OnAdjoeAgreeVerification.NotifyAction();
                Run(agree);
            },
            [cancel] {
                GlobalCallbacks::OnAdjoeCancelVerification.NotifyAction();
                Run(cancel);
            });
    };
    // A status of Verified leaves consentAsked_ false, so successCallback runs. A player who was
    // NotVerified, agreed and then passed has it true, so tryAgainCallback runs. The flag is read
    // when the outcome arrives, not when this lambda is built.
    callbacks.onSuccess = [this, successCallback, tryAgainCallback] {
        // Verified in this run: the payout waits for the next claim.
        Run(consentAsked_ ? tryAgainCallback : successCallback);
    };
    // A failure is told by popup alone; none of the caller's three callbacks runs. A cancel is
    // quieter still, as onCancel is left empty here.
    callbacks.onFailure = [](const std::string& message) { ShowMessage(message); };
    callbacks.onPending = [this, pendingCallback] {
        ShowMessage(verificationPendingTxt);
        Run(pendingCallback);
    };
    callbacks.onTryAgainLater = [this, tryAgainCallback] {
        ShowMessage(verificationTryAgainLaterTxt);
        Run(tryAgainCallback);
    };
    VerifyIdentity(std::move(callbacks));
}

void FaceVerificationManager::VerifyIdentity(VerifyCallbacks callbacks) {
    // Stored before the SDK lookup, because Failure below already reports through callbacks_.
    callbacks_ = std::move(callbacks);
    OfferwallSdk* sdk = Sdk();
    if (sdk == nullptr) {
        Failure(kNotInitialized);
        return;
    }
    // The answer may come after this component is gone, so the lambdas hold a ComponentRef and
    // test it before use instead of capturing this.
    auto self = ComponentRef<FaceVerificationManager>(this);
    sdk->FaceVerificationStatusQuery(
        [self, sdk](FaceVerificationStatus status, OfferwallError error) {
            // Popups, callbacks_ and the global notifications are handled on the main thread, so
            // the SDK's answer is handed over there first. The error is moved into the posted
            // lambda, which then owns it.
            sdk->PostToMainThread([self, status, error = std::move(error)] {
                if (FaceVerificationManager* m = self.get()) {
                    m->OnStatus(status, error);
                }
            });
        });
}

// NotVerified is the one status that keeps the run going; the others end it in an outcome method.
// The error text is used for Error alone.
void FaceVerificationManager::OnStatus(FaceVerificationStatus status, const OfferwallError& error) {
    switch (status) {
        case FaceVerificationStatus::Verified:
            return Success();
        case FaceVerificationStatus::NotVerified:
            if (callbacks_.onNotVerified) {
                // The consent popup can stay open for long, so both answers check that the manager
                // still exists when the player finally taps.
                auto self = ComponentRef<FaceVerificationManager>(this);
                callbacks_.onNotVerified(
                    [self] {
                        if (FaceVerificationManager* m = self.get()) {
                            m->RunFaceVerification();
                        }
                    },
                    [self] {
                        if (FaceVerificationManager* m = self.get()) {
                            // Reads callbacks_ at the moment of the tap, so if another run has
                            // replaced them since, it is that run's onCancel that is called.
                            Run(m->callbacks_.onCancel);
                        }
                    });
            }
            return;
        case FaceVerificationStatus::NotInitialized:
            return Failure(kNotInitialized);
        case FaceVerificationStatus::TermsNotAccepted:
            return Failure(kTermsNotAccepted);
        case FaceVerificationStatus::PendingReview:
            return Pending();
        case FaceVerificationStatus::MaximumAttemptsReached:
            return TryAgainLater();
        case FaceVerificationStatus::Error:
            return Failure(ErrorText(error));
    }
}

// Second SDK step, reached through the agree callback. The SDK is looked up again because time has
// passed since the status query, and the answer returns to the main thread in the same way.
void FaceVerificationManager::RunFaceVerification() {
    OfferwallSdk* sdk = Sdk();
    if (sdk == nullptr) {
        Failure(kNotInitialized);
        return;
    }
    auto self = ComponentRef<FaceVerificationManager>(this);
    sdk->StartFaceVerification([self, sdk](FaceVerificationResult result, OfferwallError error) {
        sdk->PostToMainThread([self, result, error = std::move(error)] {
            if (FaceVerificationManager* m = self.get()) {
                m->OnVerification(result, error);
            }
        });
    });
}

void FaceVerificationManager::OnVerification(FaceVerificationResult result,
                                             const OfferwallError& error) {
    switch (result) {
        case FaceVerificationResult::Success:
        // AlreadyVerified counts as a success too. Within StartVerification it still leads to
        // tryAgainCallback, because consent was asked on the way here.
        case FaceVerificationResult::AlreadyVerified:
            return Success();
        case FaceVerificationResult::Cancelled:
            // Cancelling inside the SDK ends like cancelling the consent popup, without a global
            // notification from here.
            return Run(callbacks_.onCancel);
        case FaceVerificationResult::NotInitialized:
            return Failure(kNotInitialized);
        case FaceVerificationResult::TermsNotAccepted:
            return Failure(kTermsNotAccepted);
        case FaceVerificationResult::LivenessCheckFailed:
            return Failure(kLivenessFailed);
        case FaceVerificationResult::PendingReview:
            return Pending();
        case FaceVerificationResult::MaximumAttemptsReached:
            return TryAgainLater();
        case FaceVerificationResult::Error:
            return Failure(ErrorText(error));
    }
}

void FaceVerificationManager::Success() {
    GlobalCallbacks::OnAdjoeVerificationSuccess.NotifyAction();
    // onBeforeSuccess lets a caller of VerifyIdentity act ahead of onSuccess; StartVerification
    // leaves it empty.
    Run(callbacks_.onBeforeSuccess);
    Run(callbacks_.onSuccess);
}

void FaceVerificationManager::Pending() {
    GlobalCallbacks::OnAdjoeVerificationPending.NotifyAction();
    Run(callbacks_.onPending);
}

void FaceVerificationManager::TryAgainLater() {
    GlobalCallbacks::OnAdjoeVerificationTryAgain.NotifyAction();
    Run(callbacks_.onTryAgainLater);
}

// Also called directly, before any SDK request, when no SDK is found, so onFailure can run while
// VerifyIdentity is still on the stack.
void FaceVerificationManager::Failure(const std::string& message) {
    GlobalCallbacks::OnAdjoeVerificationFailure.NotifyAction();
    if (callbacks_.onFailure) {
        callbacks_.onFailure(message);
    }
}

}  // namespace pw
