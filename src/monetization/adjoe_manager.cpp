/*
 * Brings up the offerwall SDK and pays out the rewards it has pending. DelayedInit waits for the
 * user id, the save and the online service, then starts the SDK; success starts a loop that runs
 * one payout pass at a time with growing waits between them. Going to the background resets the
 * state and stops the loop, and coming back initialises again. The init state, refresh state and
 * passRunning_ together keep initialisations and passes from overlapping. OpenAdjoeButton is the
 * player's way in and goes through the same availability check.
 */
#include "monetization/adjoe_manager.h"

#include <cmath>
#include <utility>

#include "analytics/tracking_manager.h"
#include "core/build_settings.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "online/online_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "ui/popup_factory.h"
#include "wheel/spinning_wheel.h"

namespace pw {

// Looked up on each use and null on a host without an offerwall, so callers check it.
OfferwallSdk* AdjoeManager::Sdk() {
    return FrameLoop::Current().platform().Offerwall();
}

// A phone reports the app as running once right after start-up; the first initialisation
// hangs on that report, so the manager takes it here where no host sends one.
void AdjoeManager::OnCreated() {
    OfferwallService::Attach(this);
    StartRoutine(DelayedInit(0));
}

void AdjoeManager::OnDestroy() {
    *alive_ = false;
    OfferwallService::Detach(this);
}

bool AdjoeManager::CanShowOfferwall() const {
    OfferwallSdk* sdk = Sdk();
    return initState_ == InitState::Initialized && sdk != nullptr && sdk->CanShowOfferwall();
}

// False means that nothing was shown and no opening was tracked. The check also guarantees that
// Sdk() is not null below.
bool AdjoeManager::RequestOfferwall() {
    if (!CanShowOfferwall()) {
        return false;
    }
    Sdk()->ShowOfferwall(adjoeParams_);
    if (auto* tracking = TrackingManager::instance()) {
        tracking->TrackAdjoeOpened();
    }
    return true;
}

void AdjoeManager::OpenAdJoe() {
    if (auto* popups = PopupFactory::instance()) {
        popups->OpenAdJoe();
    }
}

bool AdjoeManager::HasAcceptedUsagePermission() const {
    OfferwallSdk* sdk = Sdk();
    return sdk != nullptr && sdk->HasAcceptedUsagePermission();
}

// Start-up, each return to the foreground and each failed attempt start one of these, so several
// may be waiting at once.
FrameRoutine AdjoeManager::DelayedInit(double delay) {
    if (delay > 0) {
        co_await Seconds{delay};
    }
    // The id is handed to the SDK in its options below, so initialisation holds until there is
    // one.
    co_await Until{
        [] { return TrackingService::IsLive() && !TrackingService::Current().userId().empty(); }};
    // The save object is dereferenced further down without another check.
    co_await Until{[] { return SaveManager::exists(); }};
    co_await Until{[] {
        auto* online = OnlineManager::instance();
        return online != nullptr && online->isInitialized();
    }};
    // Tested after the waits, not before: of several routines released together, the first sets
    // InitInProgress and the others leave here. A payout pass in progress also turns the attempt
    // away.
    if (initState_ == InitState::InitInProgress ||
        refreshRewardsState_ == RefreshRewardsState::InProgress) {
        co_return;
    }
    OfferwallSdk* sdk = Sdk();
    if (sdk == nullptr) {
        Log::Error("Offerwall: no offerwall SDK on this host");
        // Unlike OnInitError this plans no retry; the next return to the foreground tries again.
        initState_ = InitState::FailedInit;
        co_return;
    }
    initState_ = InitState::InitInProgress;
    adjoeSaveRef_ = &SaveManager::instance()->saveObject()->adjoeInternal;
    TrackingManager* tracking = TrackingManager::instance();
    // Without an attribution response the parameters, placement included, keep the values they
    // had.
    if (const auto* attribution = tracking != nullptr && tracking->attributionResponse()
                                      ? &*tracking->attributionResponse()
                                      : nullptr) {
        adjoeParams_.uaNetwork = attribution->networkName;
        adjoeParams_.uaChannel = attribution->channelName;
        adjoeParams_.uaSubPublisherCleartext = attribution->sourceBundleId;
        adjoeParams_.uaSubPublisherEncrypted = attribution->sourceId;
        adjoeParams_.placement = placement;
    }
    OfferwallOptions options{TrackingService::Current().userId(), adjoeParams_};
    // Numbers this attempt, so that an answer to an earlier one is ignored once a newer one has
    // begun.
    const int generation = ++initGeneration_;
    std::shared_ptr<bool> alive = alive_;
    sdk->Init(
        BuildSettings::Current().offerwallAppHash, options,
        [this, alive, generation] {
            // The shared flag comes first: after OnDestroy has cleared it, the manager's own
            // members must not be read. The callback's copy keeps the flag itself alive.
            if (*alive && generation == initGeneration_) {
                OnInitSuccess();
            }
        },
        [this, alive, generation](std::string error) {
            if (*alive && generation == initGeneration_) {
                OnInitError(error);
            }
        });
}

void AdjoeManager::OnInitSuccess() {
    initState_ = InitState::Initialized;
    // Stopping first leaves a single loop even when the SDK is initialised again.
    StopRefreshLoop();
    StartRefreshLoop();
    auto* online = OnlineManager::instance();
    if (HasAcceptedUsagePermission() && online != nullptr && online->IsFirebaseInitialized()) {
        // The user property has no reader on this host; its name is the analytics' own.
        Log::Info("AdjoeConverstion: AdjoeConverted");
    }
}

void AdjoeManager::OnInitError(const std::string& error) {
    Log::Warning("Offerwall initialisation failed: " + error);
    initState_ = InitState::FailedInit;
    // Tries again after 30 seconds, going through all the waits once more; repeated failures keep
    // repeating this without a limit.
    StartRoutine(DelayedInit(30));
}

void AdjoeManager::StartRefreshLoop() {
    refreshRewardsRoutine_ = StartRoutine(RefreshRewardsRoutine(1));
}

void AdjoeManager::StopRefreshLoop() {
    if (refreshRewardsRoutine_) {
        StopRoutine(*refreshRewardsRoutine_);
        refreshRewardsRoutine_.reset();
    }
}

void AdjoeManager::OnApplicationPause(bool paused) {
    // An initialisation under way is left to finish, so its answer still finds the state it
    // expects.
    if (initState_ == InitState::InitInProgress) {
        return;
    }
    if (!paused) {
        StartRoutine(DelayedInit(0));
        return;
    }
    // Back to NotInitialized, so the offerwall counts as unavailable until the return to the
    // foreground has initialised it again.
    initState_ = InitState::NotInitialized;
    StopRefreshLoop();
    // Cleared even while a pass is running, which lets DelayedInit through its check; passRunning_
    // still holds back the next loop's pass.
    refreshRewardsState_ = RefreshRewardsState::NotRefreshed;
}

FrameRoutine AdjoeManager::RefreshRewardsRoutine(int delayFactor) {
    co_await Seconds{2};
    while (true) {
        co_await Until{[this] {
            return initState_ == InitState::Initialized &&
                   refreshRewardsState_ != RefreshRewardsState::InProgress && !passRunning_;
        }};
        // Set before the routine starts, so the wait below cannot see an old false and move on
        // early.
        passRunning_ = true;
        StartRoutine(PayoutPendingRewards());
        co_await Until{[this] { return !passRunning_; }};
        // From a factor of 1, a pass that paid nothing gives 2 and a wait of 4 times the base; the
        // next gives 3 and 8 times. A first pass that paid gives 11 and 2048 times. A new loop
        // starts from 1 again.
        delayFactor += lastPassResult_ ? 10 : 1;
        co_await Seconds{refreshRewardsTimerSeconds * std::pow(2.0, delayFactor)};
    }
}

// Runs as a routine of its own, so a pause that stops the loop lets a running pass finish;
// the lock keeps the next loop's pass behind it.
FrameRoutine AdjoeManager::PayoutPendingRewards() {
    refreshRewardsState_ = RefreshRewardsState::InProgress;
    passRunning_ = true;
    // Stays false on every path except a confirmed consume, so the loop counts an empty or failed
    // pass as unpaid.
    lastPassResult_ = false;
    {
        auto gate = co_await payoutSemaphore.Lock();
        auto timeValid = [] {
            auto* online = OnlineManager::instance();
            return online != nullptr && online->IsCurrentTimeValid();
        };
        while (!timeValid()) {
            co_await Seconds{0.2};
        }
        OnlineManager* online = OnlineManager::instance();
        Online::OnlineSdk* sdk = online->OnlineSdkRawObject();
        Task<std::optional<Online::PendingRewards::Entry>> pending =
            sdk->GetPendingAdjoeClientRewards();
        co_await TaskCompletion(pending);
        // The result is read only once a fault has been ruled out; an empty one means nothing is
        // pending.
        if (!pending.IsFaulted() && pending.Result()) {
            const auto amount = static_cast<std::int32_t>(pending.Result()->value.amount);
            if (amount > 0) {
                // Asked again because the clock may have become invalid while the request was in
                // flight.
                while (!timeValid()) {
                    co_await Seconds{0.2};
                }
                Task<bool> consume = online->OnlineSdkRawObject()->ConsumeAdjoeRewards();
                co_await TaskCompletion(consume);
                lastPassResult_ = !consume.IsFaulted() && consume.Result();
                // The reward is announced only after the consume is confirmed, so a failed one
                // pays nothing here and a later pass asks again.
                if (lastPassResult_) {
                    OnAdjoePayoutClaimed.NotifyAction(amount);
                    if (auto* saves = SaveManager::instance()) {
                        saves->RequestSave();
                    }
                }
                // Runs after a failed consume as well, unlike the save request.
                OnlineManager::instance()->RefreshVault();
            }
        }
    }
    refreshRewardsState_ = RefreshRewardsState::Finished;
    passRunning_ = false;
}

void OpenAdjoeButton::OpenAdjoe() {
    SpinningWheel* wheel = SpinningWheel::instance();
    // Auto spin is asked separately because it can be on between spins, or with no wheel present.
    if ((wheel != nullptr && wheel->spinInProgress()) || SpinningWheel::IsAutoSpin()) {
        return;
    }
    AdjoeManager* manager = AdjoeManager::instance();
    if (manager == nullptr || !manager->CanShowOfferwall()) {
        if (auto* popups = PopupFactory::instance()) {
            popups->ShowSimplePopup("", "Cannot show offerwall.");
        }
        return;
    }
    if (auto* tracking = TrackingManager::instance()) {
        // Counts clicks that found the offerwall available; RequestOfferwall tracks the opening
        // itself.
        tracking->TrackAdjoeClickEvent();
    }
    manager->RequestOfferwall();
}

}  // namespace pw
