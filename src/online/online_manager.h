#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/payout_service.h"
#include "core/service_singleton.h"
#include "host/task.h"
#include "online/online_sdk.h"
#include "persistence/save_manager.h"
#include "persistence/wallet_service.h"

namespace pw {

// Independent state bits of the online manager.
enum class OnlineState : std::uint32_t {
    LoggedIn = 1u << 0,
    ValidServerTime = 1u << 1,
    ValidProfile = 1u << 2,
    PaymentInitialized = 1u << 3,
    UserIsBanned = 1u << 4,
};

// The push messaging component. Nothing in the start-up starts it, so it stays uninitialised
// unless something calls InitializeFirebaseMessaging.
class FirebaseManager {
  public:
    void InitializeFirebaseMessaging();
    bool isFirebaseInitialized() const { return *initialized_; }
    const std::string& token() const { return *token_; }

  private:
    // Shared with the callbacks handed to the platform, which may outlive this component.
    std::shared_ptr<bool> initialized_ = std::make_shared<bool>(false);
    std::shared_ptr<std::string> token_ = std::make_shared<std::string>();
};

// The game's one entry point to its backend: waits for the network and the player's ids,
// makes the backend client, establishes the server time, loads the server profile into the
// save manager and the wallet and vault, then offers the online operations.
class OnlineManager : public ServiceSingleton<OnlineManager>,
                      public WalletService,
                      public SaveUploader {
  public:
    bool isInitialized() const { return isInitialized_; }
    bool IsInitialized() const override { return isInitialized_; }
    Online::OnlineSdk* OnlineSdkRawObject() const { return onlineSdk_.get(); }
    std::string userId() const;
    std::string advertisingId() const;

    bool HasInternet() const;
    bool IsCurrentTimeValid() const { return HasState(OnlineState::ValidServerTime); }
    bool IsLoggedIn() const { return HasState(OnlineState::LoggedIn); }
    bool IsUserBanned() const { return HasState(OnlineState::UserIsBanned); }
    bool HasState(OnlineState state) const {
        return (currentState_ & static_cast<std::uint32_t>(state)) != 0;
    }
    bool IsFirebaseInitialized() const { return firebaseManager.isFirebaseInitialized(); }

    // WalletService: the client's last known amounts (-1 while unknown) and the transfer.
    std::int32_t WalletAmount() const override;
    std::int32_t VaultAmount() const override;
    void TransferToWallet(std::int32_t amount, std::function<void(bool)> successCallback,
                          VaultTransferType trackingType) override;

    // Uploads the save object as the server profile; asking while an upload runs returns the
    // running one, and the new object is not sent on its own. Nothing before initialisation.
    Task<> UploadSave(const SaveObject& save);
    void RefreshVault();
    // Credits one watched ad to the vault.
    void PostAdImpression(std::function<void(bool)> successCallback);

    // Payouts. Each routine calls back once; before initialisation with none (or
    // OnlineNotInitialized).
    FrameRoutine RetrievePayoutOptions(
        std::function<void(std::optional<std::vector<Online::PayoutProvider>>)> payoutOptionsList);
    FrameRoutine RetrievePayoutsStatus(
        std::function<void(std::optional<std::vector<Online::PayoutStatus>>)> payoutListCallback);
    FrameRoutine RetrieveStaticPayoutsStatus(
        std::function<void(std::optional<std::vector<Online::PayoutStatus>>)> payoutListCallback) {
        return RetrievePayoutsStatus(std::move(payoutListCallback));
    }
    FrameRoutine RetrieveStaticPayoutOptions(
        std::function<void(std::optional<std::vector<Online::PayoutOption>>)> payoutOptionsList);
    // The options of the first PayPal provider that offers no dynamic option.
    Task<std::optional<std::vector<Online::PayoutOption>>> RetrieveStaticPayoutOptionsAsync();
    // What a caller keeps in the save object around one payout request: `write` gets the
    // player's payout ids known before it, and the object is uploaded before the request is
    // sent; `clear` runs once the request surely booked nothing.
    struct PayoutMarker {
        std::function<void(std::vector<std::string> knownPayouts)> write;
        std::function<void()> clear;
    };
    // Pays out `option`, with the PayPal login first while the player has none. `mail` is not
    // used. Ends without calling back when no login address can be had. With a marker, a
    // request whose answer was lost counts as paid when the payout list shows it booked.
    FrameRoutine RequestStaticPayout(Online::PayoutOption option,
                                     std::function<void(RequestPayoutResult)> resultCallback,
                                     std::string mail, PayoutMarker marker = {});
    // The first payout of `optionId` in `list` that is neither in `known` nor in `taken`.
    static const Online::PayoutStatus* FindNewPayout(const std::vector<Online::PayoutStatus>& list,
                                                     std::int32_t optionId,
                                                     const std::vector<std::string>& known,
                                                     const std::vector<std::string>& taken = {});

    // SaveUploader
    bool IsReadyForUpload() const override { return isInitialized_ && IsCurrentTimeValid(); }
    Task<> UploadSaveObject() override;

    FirebaseManager firebaseManager;

  protected:
    void OnCreated() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    void SetState(OnlineState state) { currentState_ |= static_cast<std::uint32_t>(state); }
    void RemoveState(OnlineState state) { currentState_ &= ~static_cast<std::uint32_t>(state); }

    FrameRoutine Initialize();
    FrameRoutine RefreshServerTimeRoutine();
    FrameRoutine LoadProfile();
    FrameRoutine LoadPayoutSystem();
    FrameRoutine RefreshVaultRoutine();
    FrameRoutine TransferRoutine(std::int32_t amount, std::function<void(bool)> successCallback,
                                 VaultTransferType trackingType);
    FrameRoutine ImpressionRoutine(std::function<void(bool)> successCallback);
    static Task<> UploadRoutine(OnlineManager* self, std::shared_ptr<bool> alive,
                                Online::OnlineSdk* sdk, SaveObject save);

    bool isInitialized_ = false;
    std::unique_ptr<Online::OnlineSdk> onlineSdk_;
    std::uint32_t currentState_ = 0;
    std::optional<Task<>> uploadRunning_;
    bool timeRoutineDone_ = false;
    bool profileDone_ = false, payoutDone_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pw
