// The offerwall SDK's identity verification: the player's status first, then, once agreed, the
// face verification. Every SDK answer is handled on the main thread.
#include <utility>

#include "core/global_callbacks.h"
#include "monetization/adjoe_manager.h"

namespace pw {
namespace {

constexpr const char* kNotInitialized = AdjoeManager::verificationNotInitializedText;
constexpr const char* kTermsNotAccepted =
    "Verification failed.\n Terms of Service were not accepted.";
constexpr const char* kLivenessFailed =
    "Verification failed.\n Game is not installed from Google Play.";

// Calling an empty std::function throws, so callbacks that the caller left out are filtered here.
void Run(const std::function<void()>& f) {
    if (f) {
        f();
    }
}

// Puts the inner text on a second line below the message. If the inner text is empty, the result
// still ends in a line break.
std::string ErrorText(const OfferwallError& error) {
    return error.message + "\n" + error.inner;
}

}  // namespace

// Starts a run by asking for the status; the answer continues in OnVerificationStatus. The
// callbacks are stored before the SDK is looked up, so that even the failure for a missing SDK
// reaches the new caller.
void AdjoeManager::VerifyIdentity(VerifyCallbacks callbacks) {
    verifyCallbacks_ = std::move(callbacks);
    OfferwallSdk* sdk = Sdk();
    if (sdk == nullptr) {
        VerificationFailure(kNotInitialized);
        return;
    }
    // The answer may arrive after this component has been destroyed. The closures therefore hold a
    // reference that is checked on arrival, and a late answer is then dropped.
    auto self = ComponentRef<AdjoeManager>(this);
    sdk->FaceVerificationStatusQuery(
        [self, sdk](FaceVerificationStatus status, OfferwallError error) {
            // The handler touches members and runs the caller's callbacks, so the answer is moved
            // to the main thread first. The error is moved into the posted closure because it must
            // outlive the SDK's callback.
            sdk->PostToMainThread([self, status, error = std::move(error)] {
                if (AdjoeManager* m = self.get()) {
                    m->OnVerificationStatus(status, error);
                }
            });
        });
}

void AdjoeManager::OnVerificationStatus(FaceVerificationStatus status,
                                        const OfferwallError& error) {
    switch (status) {
        case FaceVerificationStatus::Verified:
            return VerificationSuccess();
        case FaceVerificationStatus::NotVerified:
            // Face verification starts only through the agree function handed out here, so without
            // an onNotVerified handler the run ends at this point.
            if (verifyCallbacks_.onNotVerified) {
                auto self = ComponentRef<AdjoeManager>(this);
                verifyCallbacks_.onNotVerified(
                    [self] {
                        if (AdjoeManager* m = self.get()) {
                            m->RunFaceVerification();
                        }
                    },
                    [self] {
                        // The callback is read from the member when cancel is called, not when the
                        // function is handed out. If another VerifyIdentity came in between, the
                        // newer run's onCancel is the one that runs.
                        if (AdjoeManager* m = self.get()) {
                            Run(m->verifyCallbacks_.onCancel);
                        }
                    });
            }
            return;
        case FaceVerificationStatus::NotInitialized:
            return VerificationFailure(kNotInitialized);
        case FaceVerificationStatus::TermsNotAccepted:
            return VerificationFailure(kTermsNotAccepted);
        case FaceVerificationStatus::PendingReview:
            return VerificationPending();
        case FaceVerificationStatus::MaximumAttemptsReached:
            return VerificationTryAgainLater();
        case FaceVerificationStatus::Error:
            return VerificationFailure(ErrorText(error));
    }
}

// Second half of the run, reached when the player agrees. The SDK is looked up afresh because any
// amount of time may have passed since the status answer.
void AdjoeManager::RunFaceVerification() {
    OfferwallSdk* sdk = Sdk();
    if (sdk == nullptr) {
        VerificationFailure(kNotInitialized);
        return;
    }
    auto self = ComponentRef<AdjoeManager>(this);
    sdk->StartFaceVerification([self, sdk](FaceVerificationResult result, OfferwallError error) {
        sdk->PostToMainThread([self, result, error = std::move(error)] {
            if (AdjoeManager* m = self.get()) {
                m->OnFaceVerification(result, error);
            }
        });
    });
}

void AdjoeManager::OnFaceVerification(FaceVerificationResult result, const OfferwallError& error) {
    switch (result) {
        case FaceVerificationResult::Success:
        // A player who turns out to be verified already ends the run as a success, with the same
        // notifications as a fresh verification.
        case FaceVerificationResult::AlreadyVerified:
            return VerificationSuccess();
        case FaceVerificationResult::Cancelled:
            // Cancelling informs the caller alone; the other outcomes also raise a global
            // notification.
            return Run(verifyCallbacks_.onCancel);
        case FaceVerificationResult::NotInitialized:
            return VerificationFailure(kNotInitialized);
        case FaceVerificationResult::TermsNotAccepted:
            return VerificationFailure(kTermsNotAccepted);
        case FaceVerificationResult::LivenessCheckFailed:
            return VerificationFailure(kLivenessFailed);
        case FaceVerificationResult::PendingReview:
            return VerificationPending();
        case FaceVerificationResult::MaximumAttemptsReached:
            return VerificationTryAgainLater();
        case FaceVerificationResult::Error:
            return VerificationFailure(ErrorText(error));
    }
}

// The order is fixed: global listeners first, then onBeforeSuccess, then onSuccess. Work that has
// to be finished before the caller's success step belongs in one of the first two.
void AdjoeManager::VerificationSuccess() {
    GlobalCallbacks::OnAdjoeVerificationSuccess.NotifyAction();
    Run(verifyCallbacks_.onBeforeSuccess);
    Run(verifyCallbacks_.onSuccess);
}

void AdjoeManager::VerificationPending() {
    GlobalCallbacks::OnAdjoeVerificationPending.NotifyAction();
    Run(verifyCallbacks_.onPending);
}

// Reached from the status query as well as from the face verification once the attempts are used
// up. It is kept apart from failure, so onFailure does not run.
void AdjoeManager::VerificationTryAgainLater() {
    GlobalCallbacks::OnAdjoeVerificationTryAgain.NotifyAction();
    Run(verifyCallbacks_.onTryAgainLater);
}

// The message goes to the caller's onFailure only; the global notification carries no text. The
// check is written out because Run accepts only callbacks without arguments.
void AdjoeManager::VerificationFailure(const std::string& message) {
    GlobalCallbacks::OnAdjoeVerificationFailure.NotifyAction();
    if (verifyCallbacks_.onFailure) {
        verifyCallbacks_.onFailure(message);
    }
}

}  // namespace pw
