#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/callbacks.h"
#include "core/service_singleton.h"
#include "host/offerwall_sdk.h"
#include "host/task.h"
#include "persistence/adjoe_save.h"
#include "persistence/offerwall_service.h"

namespace pw {

enum class InitState : std::int32_t {
    NotInitialized = 0,
    InitInProgress = 1,
    FailedInit = 2,
    Initialized = 3,
};

enum class RefreshRewardsState : std::int32_t {
    NotRefreshed = 0,
    InProgress = 1,
    Finished = 2,
    Failed = 3,
};

// The offerwall: initialises its SDK with the player's identity and attribution, opens it on
// request, and collects the playtime rewards the backend has gathered for the player, with a
// growing pause between looks.
class AdjoeManager : public ServiceSingleton<AdjoeManager>, public OfferwallService {
  public:
    static constexpr double refreshRewardsTimerSeconds = 30;
    static constexpr const char* placement = "zorva-games";

    InitState initState() const { return initState_; }
    RefreshRewardsState refreshRewardsState() const { return refreshRewardsState_; }
    const OfferwallParams& adjoeParams() const { return adjoeParams_; }
    std::int32_t installedAppsCount() const { return 0; }

    bool CanShowOfferwall() const override;
    bool RequestOfferwall() override;
    bool HasAcceptedUsagePermission() const override;
    // The onboarding panel of the popup factory, which opens the offerwall once it is done.
    void OpenAdJoe() override;

    // OfferwallService
    GenericVoidDelegate<std::int32_t>* OnAdjoePayoutClaimedDelegate() override {
        return &OnAdjoePayoutClaimed;
    }
    bool IsOfferwallInitialized() const override { return initState_ == InitState::Initialized; }

    GenericVoidDelegate<std::int32_t> OnAdjoePayoutClaimed;
    std::string PrivacyPolicyUrl;

    // Identity verification: the player's status first, then, once agreed, the face
    // verification. Each call replaces the callbacks of a run still under way; absent ones are
    // skipped.
    struct VerifyCallbacks {
        std::function<void(std::function<void()> agree, std::function<void()> cancel)>
            onNotVerified;
        std::function<void()> onBeforeSuccess, onSuccess;
        std::function<void(const std::string&)> onFailure;
        std::function<void()> onCancel, onPending, onTryAgainLater;
    };
    void VerifyIdentity(VerifyCallbacks callbacks);
    static constexpr const char* verificationNotInitializedText =
        "Verification failed.\n Adjoe SDK is not initialized.";

  protected:
    void OnCreated() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    FrameRoutine DelayedInit(double delay);
    FrameRoutine RefreshRewardsRoutine(int delayFactor);
    FrameRoutine PayoutPendingRewards();
    void OnInitSuccess();
    void OnInitError(const std::string& error);
    void StartRefreshLoop();
    void StopRefreshLoop();
    static OfferwallSdk* Sdk();
    void OnVerificationStatus(FaceVerificationStatus status, const OfferwallError& error);
    void RunFaceVerification();
    void OnFaceVerification(FaceVerificationResult result, const OfferwallError& error);
    void VerificationSuccess();
    void VerificationPending();
    void VerificationTryAgainLater();
    void VerificationFailure(const std::string& message);

    InitState initState_ = InitState::NotInitialized;
    RefreshRewardsState refreshRewardsState_ = RefreshRewardsState::NotRefreshed;
    OfferwallParams adjoeParams_;
    AdjoeSave* adjoeSaveRef_ = nullptr;
    std::optional<RoutineId> refreshRewardsRoutine_;
    AsyncLock payoutSemaphore;
    // Bumped by every initialisation, so an answer to an earlier one is recognised.
    int initGeneration_ = 0;
    bool passRunning_ = false;
    bool lastPassResult_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    VerifyCallbacks verifyCallbacks_;
};

// The offerwall button of the main screen.
class OpenAdjoeButton : public Component {
  public:
    void OpenAdjoe();
};

}  // namespace pw
