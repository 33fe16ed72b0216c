#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/ad_impression_forwarder.h"
#include "analytics/kestrum_api.h"
#include "analytics/tracking_events.h"
#include "core/service_singleton.h"
#include "host/platform_sdks.h"
#include "host/task.h"
#include "online/async_request.h"
#include "online/backend_records.h"
#include "persistence/tracking_service.h"

namespace pw {

// Who the player is and what the player does: the user id from the attribution service,
// confirmed by the backend's account creation, the advertising id, and every report of the
// game to the event service and the attribution service.
class TrackingManager : public ServiceSingleton<TrackingManager>, public TrackingService {
  public:
    // --- identity
    std::string userId() const override { return userId_.value_or(""); }
    std::string advertisingId() const override { return advertisingId_; }
    bool advertisingIdRetrieved() const override { return advertisingIdRetrieved_; }
    const std::optional<AttributionResponse>& attributionResponse() const {
        return attributionResponse_;
    }
    bool mediationInitialized() const override { return mediationInitialized_; }
    bool isInitialized() const { return !userId().empty(); }
    std::int32_t authRetryCount() const { return authRetryCount_; }
    Kestrum::Api& analyticsApi() { return *analyticsApi_; }

    // --- the event catalogue
    void SendUserEvent() override;
    void TrackNewTierUnlocked(std::int32_t itemID) override;
    void TrackUserCurrencyEvent(const std::string& currencyType, std::int32_t currencyValue,
                                std::int32_t changeValue);
    void TrackVault();
    void TrackWallet(std::int32_t changeValue) override;
    void TrackVaultToWalletTransfersEvent(std::int32_t amount, VaultTransferType type) override;
    void TrackAdjoeOpened();
    void TrackFTUE1StAdJoeOfferwallPopup() override;
    void TrackAdjoeOfferwallOpen(const std::string& AD_Sdk_Name, const std::string& AD_Network,
                                 const std::string& AD_Placement) override;
    void TrackAdjoeClickEvent() override;
    void TrackAdjoePermissionShow() override;
    void TrackAdjoePermissionClose(const std::string& perm_status) override;
    void TrackAdRewardedShowEvent(const std::string& gamePlacement) override;
    void TrackAdRewardedCancelEvent(const std::string& gamePlacement, std::int64_t durationMs);
    // The ad mediation SDK's clicked and rewarded notifications.
    void TrackADClick(const std::string& placementName, const std::string& adNetwork);
    void TrackADShow(const std::string& placementName, const std::string& adNetwork);
    void TrackADFinished(const std::string& placementName, const std::string& adNetwork);
    void TrackWheelSpin(const std::string& rewardType, std::int32_t amount) override;
    void TrackCoins(double valueChange, const std::string& source) override;
    void TrackDollars(double valueChange) override;
    void TrackCoinsFromAdjoe(std::int32_t coinValue);
    void TrackUserScreenTimeInMinutes(std::int32_t minutes) override;
    void TrackPayoutCardClaimed(std::int32_t itemId, std::int32_t cost,
                                const std::string& value) override;
    // A snapshot of the payouts: from the payout list and from the wallet's log.
    void TrackPayoutStatus(const std::vector<Online::PayoutStatus>& statuses,
                           const std::vector<Online::WalletLog::Entry>& walletEntries);
    void TrackFaceVerificationAccept(std::int32_t counter) override;
    void TrackFaceVerificationCancel(std::int32_t counter) override;
    void TrackEvent(const std::string& name, const std::string& cat, const std::string& elem,
                    const std::string& action) override;
    void TrackEvent(const std::string& name) override;
    void TrackTutorialFTUE(const std::string& step);
    // Reported nowhere.
    void TrackAdRewardedClickEvent(const std::string&) override {}
    void TrackAdRewardedFinishedEvent(const std::string&, std::int64_t) override {}
    void TrackPayoutCardRevealed(std::int32_t, std::int32_t, const std::string&) {}
    void TrackPayoutCardReceived(std::int32_t, std::int32_t, const std::string&) override {}
    void TrackPayoutCardRedeemed(std::int32_t, std::int32_t, const std::string&,
                                 const std::string&) {}

    // The token's subject, or the candidate when the token does not decode.
    static std::string ConfirmedId(const std::string& candidate, const std::string& accessToken);

  protected:
    void OnCreated() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

  private:
    FrameRoutine Startup();
    void OnAttributionReady(AttributionResponse answer);
    FrameRoutine OnUserIdRetrieved(std::string candidate);
    Task<std::optional<std::string>> AuthUser(std::string candidate);
    void OnUserIdValidated();
    AttributionSdk* Attribution() const;
    // Simple and detailed attribution events wait for the user id; typed ones go at once.
    void PublishSimple(const std::string& name);
    void PublishDetailed(const std::string& name, const std::string& cat, const std::string& elem,
                         const std::string& action);
    void PublishTyped(AttributionTypedEvent event);
    void PublishOfferwallOpened();
    void SendFaceVerification(const std::string& name, std::int32_t counter);
    template <class T>
    void Send(const std::string& name, EventType type, T data) {
        analyticsApi_->AddEvent(name, type, std::move(data));
    }

    std::string authEndpointBaseURL_;
    Online::AsyncRequest<Online::AuthUserRequest, Online::AuthUserResponse> authAsyncRequest_{
        "/create", Online::ApiMethodType::POST};
    AsyncLock authSemaphore_;
    std::int32_t authRetryCount_ = 0;
    std::optional<std::string> userId_;
    std::optional<AttributionResponse> attributionResponse_;
    std::string advertisingId_;
    bool advertisingIdRetrieved_ = false;
    bool mediationInitialized_ = false;
    int mediationListener_ = -1;  // the ad mediation SDK's rewarded and clicked notifications
    // Handed to the attribution service at start-up; it stops with the manager.
    std::unique_ptr<AdImpressionForwarder> impressionForwarder_;
    std::vector<std::string> heldSimple_;
    std::vector<std::array<std::string, 4>> heldDetailed_;
    std::vector<AttributionTypedEvent> heldTyped_;  // typed events never wait; stays empty
    std::unique_ptr<Kestrum::Api> analyticsApi_;
};

}  // namespace pw
