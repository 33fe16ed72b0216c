#include "online/online_manager.h"

#include <utility>

#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "economy/currency_value.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "persistence/tracking_service.h"

namespace pw {

void FirebaseManager::InitializeFirebaseMessaging() {
    PushMessagingSdk* push = FrameLoop::Current().platform().PushMessaging();
    if (push == nullptr) {
        Log::Error("Could not resolve all Firebase dependencies: unavailable");
        return;
    }
    push->CheckAndFixDependencies(
        [push, initialized = initialized_, token = token_](std::string status) {
            if (status != "Available") {
                Log::Error("Could not resolve all Firebase dependencies: " + status);
                return;
            }
            push->OnTokenReceived([initialized, token](std::string received) {
                *token = std::move(received);
                *initialized = true;
            });
            push->OnMessageReceived([](std::string) {});
        });
}

void OnlineManager::OnCreated() {
    WalletService::Attach(this);
    SaveManager::uploader = this;
    StartRoutine(Initialize());
}

void OnlineManager::OnDestroy() {
    *alive_ = false;
    WalletService::Detach(this);
    if (SaveManager::uploader == this) {
        SaveManager::uploader = nullptr;
    }
}

std::string OnlineManager::userId() const {
    return TrackingService::Current().userId();
}

std::string OnlineManager::advertisingId() const {
    return TrackingService::Current().advertisingId();
}

bool OnlineManager::HasInternet() const {
    const NetworkReachability r = FrameLoop::Current().platform().InternetReachability();
    return r == NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::int32_t OnlineManager::WalletAmount() const {
    return onlineSdk_ ? onlineSdk_->WalletAmount() : -1;
}

std::int32_t OnlineManager::VaultAmount() const {
    return onlineSdk_ ? onlineSdk_->VaultAmount() : -1;
}

// Numbers and dates are written and read without the locale everywhere in this code base, so
// there is no culture to set here.
FrameRoutine OnlineManager::Initialize() {
    co_await UntilPolled{[this] { return HasInternet(); }};
    co_await Until{[] {
        if (!TrackingService::IsLive()) {
            return false;
        }
        const TrackingService& tracking = TrackingService::Current();
        return !tracking.userId().empty() && tracking.advertisingIdRetrieved();
    }};
    co_await UntilPolled{[this] { return HasInternet(); }};
    onlineSdk_ =
        std::make_unique<Online::OnlineSdk>(userId(), advertisingId(), Online::ApiKeys::Default());
    SetState(OnlineState::LoggedIn);

    auto timeRoutine = RefreshServerTimeRoutine();
    co_await timeRoutine;
    co_await Until{[this] { return IsCurrentTimeValid(); }};

    StartRoutine(LoadPayoutSystem());
    auto profileRoutine = LoadProfile();
    co_await profileRoutine;
    co_await Until{[this] { return payoutDone_; }};

    isInitialized_ = true;
    RefreshVault();
}

FrameRoutine OnlineManager::RefreshServerTimeRoutine() {
    Task<std::optional<DateTime>> time = onlineSdk_->GetServerTime();
    co_await TaskCompletion(time);
    if (time.IsFaulted()) {
        co_return;
    }
    const std::optional<DateTime> serverTime = time.Result();
    if (!serverTime) {
        SetState(OnlineState::UserIsBanned);
        Log::Error("The backend refuses this player (banned): the game cannot go online");
        co_return;
    }
    TimerUtility::SetServerDateTime(*serverTime);
    SetState(OnlineState::ValidServerTime);
}

FrameRoutine OnlineManager::LoadProfile() {
    Task<std::optional<SaveObject>> download = onlineSdk_->DownloadUserProfile(0);
    co_await TaskCompletion(download);
    if (download.IsFaulted() || !download.Result()) {
        co_return;
    }
    co_await Until{[] { return SaveManager::instance() != nullptr; }};
    SaveManager::instance()->LoadSaveFromServer(*download.Result());
    SetState(OnlineState::ValidProfile);
    TrackingService::Current().SendUserEvent();
}

FrameRoutine OnlineManager::LoadPayoutSystem() {
    Task<bool> wallet = onlineSdk_->InitializeWalletSystem();
    co_await TaskCompletion(wallet);
    if (!wallet.IsFaulted() && wallet.Result()) {
        SetState(OnlineState::PaymentInitialized);
    }
    payoutDone_ = true;
}

Task<> OnlineManager::UploadSave(const SaveObject& save) {
    if (!isInitialized_) {
        return Task<>::Completed();
    }
    if (uploadRunning_ && !uploadRunning_->IsCompleted()) {
        return *uploadRunning_;
    }
    uploadRunning_ = UploadRoutine(this, alive_, onlineSdk_.get(), save);
    return *uploadRunning_;
}

Task<> OnlineManager::UploadRoutine(OnlineManager* self, std::shared_ptr<bool> alive,
                                    Online::OnlineSdk* sdk, SaveObject save) {
    Task<bool> upload = sdk->UploadSave(std::move(save));
    co_await TaskCompletion(upload);
    if (*alive) {
        self->uploadRunning_.reset();
    }
}

Task<> OnlineManager::UploadSaveObject() {
    SaveManager* saves = SaveManager::instance();
    if (saves == nullptr || saves->saveObject() == nullptr) {
        return Task<>::Completed();
    }
    return UploadSave(*saves->saveObject());
}

void OnlineManager::RefreshVault() {
    if (isInitialized_) {
        StartRoutine(RefreshVaultRoutine());
    }
}

FrameRoutine OnlineManager::RefreshVaultRoutine() {
    Task<bool> refresh = onlineSdk_->RefreshVault();
    co_await TaskCompletion(refresh);
}

void OnlineManager::TransferToWallet(std::int32_t amount, std::function<void(bool)> successCallback,
                                     VaultTransferType trackingType) {
    if (!isInitialized_) {
        if (successCallback) {
            successCallback(false);
        }
        return;
    }
    StartRoutine(TransferRoutine(amount, std::move(successCallback), trackingType));
}

FrameRoutine OnlineManager::TransferRoutine(std::int32_t amount,
                                            std::function<void(bool)> successCallback,
                                            VaultTransferType trackingType) {
    Task<bool> transfer = onlineSdk_->TransferVaultCurrency(amount);
    co_await TaskCompletion(transfer);
    const bool done = !transfer.IsFaulted() && transfer.Result();
    if (successCallback) {
        successCallback(done);
    }
    // Shown and reported whatever the backend said.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(
        CurrencyValue(Currency::Voucher, static_cast<double>(amount)));
    TrackingService::Current().TrackVaultToWalletTransfersEvent(amount, trackingType);
}

void OnlineManager::PostAdImpression(std::function<void(bool)> successCallback) {
    if (!isInitialized_) {
        if (successCallback) {
            successCallback(false);
        }
        return;
    }
    StartRoutine(ImpressionRoutine(std::move(successCallback)));
}

FrameRoutine OnlineManager::ImpressionRoutine(std::function<void(bool)> successCallback) {
    Task<bool> credit = onlineSdk_->PostImpressionCompleted();
    co_await TaskCompletion(credit);
    const bool done = !credit.IsFaulted() && credit.Result();
    if (successCallback) {
        successCallback(done);
    }
}

void OnlineManager::OnApplicationPause(bool paused) {
    if (!isInitialized_) {
        return;
    }
    if (paused) {
        RemoveState(OnlineState::ValidServerTime);
    } else {
        StartRoutine(RefreshServerTimeRoutine());
        RefreshVault();
    }
}

}  // namespace pw
