#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/callbacks.h"
#include "host/date_time.h"
#include "host/task.h"
#include "online/api_keys.h"
#include "online/async_request.h"
#include "online/backend_records.h"
#include "online/request_headers.h"
#include "online/session_api.h"
#include "persistence/save_object.h"

namespace pw::Online {

// The game's client for its own backend: profile and server time, the server wallet and
// vault, reward credits and payouts. One per run, made by the online manager once the user id
// and advertising id are known; they are fixed in its headers from then on.
class OnlineSdk {
  public:
    OnlineSdk(std::string userId, std::string gaid, ApiKeys apiKeys);
    OnlineSdk(const OnlineSdk&) = delete;
    OnlineSdk& operator=(const OnlineSdk&) = delete;

    // The header set of the payout, user and wallet services, in the order they are sent.
    static std::shared_ptr<RequestHeaders> DefaultHeaders(const std::string& userId,
                                                          const std::string& advertisingId,
                                                          const ApiKeys& keys);
    // The account-creation call's header set: no key and no client token.
    static std::shared_ptr<RequestHeaders> AuthHeaders(const std::string& userId,
                                                       const std::string& packageName,
                                                       const std::string& version,
                                                       const std::string& deviceId);
    // The base addresses of the four services on `host`.
    static std::string PayoutBaseUrl(const std::string& host) { return host + "/payout/v1"; }
    static std::string UserBaseUrl(const std::string& host) { return host + "/user/v1"; }
    static std::string WalletBaseUrl(const std::string& host) { return host; }
    static std::string AuthBaseUrl(const std::string& host) { return host + "/auth/v1"; }

    // --- payouts
    Task<std::optional<RetrievePayoutProvidersResult>> RetrievePayoutOptions();
    Task<std::optional<RetrievePayoutListResult>> RetrievePayoutsStatus();
    // The address the completed PayPal login request reports, or none.
    Task<std::optional<std::string>> AuthPaypal();
    // The error record, or none on success; the wallet is refreshed afterwards either way.
    Task<std::optional<EndpointError>> RequestPayout(Online::RequestPayout request);
    Task<std::optional<EndpointError>> RequestDynamicPayout(Online::RequestDynamicPayout request);
    // Starts the payout request without waiting, then waits for the status list.
    static Task<> RequestPayoutFlowAfterPaypalAuth(OnlineSdk* sdk, PayoutOption option);

    // --- user
    Task<std::optional<DateTime>> GetServerTime() { return RefreshServerTimeWithDelay(0); }
    // Retries after 1, 3, 7, 15 s ... until a time comes, or none at once on a 403.
    Task<std::optional<DateTime>> RefreshServerTimeWithDelay(std::int32_t delaySeconds);
    // Retries without limit on failure; none when the body held no save object.
    Task<std::optional<SaveObject>> DownloadUserProfile(std::int32_t delaySeconds);
    Task<bool> UploadSave(SaveObject saveObject);

    // --- wallet and rewards
    Task<bool> InitializeWalletSystem();
    Task<bool> RefreshWallet();
    Task<bool> RefreshVault();
    Task<bool> TransferVaultCurrency(std::int32_t amount);
    Task<bool> PostImpressionCompleted();
    Task<std::optional<PendingRewards::Entry>> GetPendingAdjoeClientRewards();
    Task<bool> ConsumeAdjoeRewards();
    Task<bool> ConsumeWelcomeBonus();
    Task<std::optional<WalletLog>> RetrieveWalletLog();

    // --- state
    const std::string& userId() const { return userId_; }
    const std::string& advertisingId() const { return advertisingId_; }
    const std::optional<Balance>& WalletBalance() const { return walletBalance_; }
    const std::optional<Balance>& VaultBalance() const { return vaultBalance_; }
    std::int32_t WalletAmount() const { return walletBalance_ ? walletBalance_->amount : -1; }
    std::int32_t VaultAmount() const { return vaultBalance_ ? vaultBalance_->amount : -1; }
    const std::string& currencyName() const { return currencyName_; }
    const std::shared_ptr<RequestHeaders>& defaultRequestHeaders() const {
        return defaultRequestHeaders_;
    }

    EmptyVoidDelegate OnWalletBalanceChanged;
    EmptyVoidDelegate OnVaultBalanceChanged;

    // Endpoint objects, one per endpoint, attached to their sessions.
    AsyncRequest<EmptyRequest, RetrievePayoutProvidersResult> retrievePayoutProvidersRequest{
        "/options", ApiMethodType::GET, true};
    AsyncRequest<EmptyRequest, EmptyResponse> paypalAuthRequest{"/paypal/auth", ApiMethodType::GET};
    AsyncRequest<Online::RequestPayout, EmptyResponse> requestPayoutRequest{"/request",
                                                                            ApiMethodType::POST};
    AsyncRequest<EmptyRequest, RetrievePayoutListResult> listPayoutsRequest{
        "/payouts", ApiMethodType::GET, true};
    AsyncRequest<Online::RequestDynamicPayout, EmptyResponse> requestDynamicPayoutRequest{
        "/request/dynamic", ApiMethodType::POST};
    AsyncRequest<EmptyRequest, TimeResponse> getTimeAsyncRequest{"/time", ApiMethodType::GET};
    AsyncRequest<EmptyRequest, SaveObject> getProfileAsyncRequest{"/profile", ApiMethodType::GET};
    AsyncRequest<SaveObject, EmptyResponse> uploadProfileAsyncRequest{"/profile/edit?view=none",
                                                                      ApiMethodType::POST};
    AsyncRequest<EmptyRequest, Balance> retrieveWalletAsyncRequest{"/wallet/v1/wallet/balance",
                                                                   ApiMethodType::GET};
    AsyncRequest<EmptyRequest, Balance> retrieveVaultAsyncRequest{"/wallet/v1/vault/balance",
                                                                  ApiMethodType::GET};
    AsyncRequest<VaultTransferRequest, VaultTransferResponse> transferVaultBalanceAsyncRequest{
        "/wallet/v1/vault/transfer", ApiMethodType::POST};
    AsyncRequest<EmptyRequest, Balance> postImpressionToVaultAsyncRequest{"/reward/v1/impression",
                                                                          ApiMethodType::POST};
    AsyncRequest<EmptyRequest, PendingRewards::Entry> getPendingRewards{
        "/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true",
        ApiMethodType::GET};
    AsyncRequest<EmptyRequest, EmptyResponse> consumeAdjoeReward{
        "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime", ApiMethodType::GET};
    AsyncRequest<EmptyRequest, EmptyResponse> consumeWelcomeBonus{"/reward/v1/welcome-bonus",
                                                                  ApiMethodType::POST};
    AsyncRequest<EmptyRequest, WalletLog> retrieveWalletLogRequest{"/wallet/v1/wallet/entries",
                                                                   ApiMethodType::GET, true};

  private:
    // A payout call under the payout gate, then the wallet refresh.
    template <class TRequest>
    Task<std::optional<EndpointError>> PayoutRequest(
        AsyncRequest<TRequest, EmptyResponse>* endpoint, TRequest request);
    void SetWalletBalance(std::optional<Balance> balance);
    void SetVaultBalance(std::optional<Balance> balance);

    std::string userId_;
    std::string advertisingId_;
    ApiKeys apiKeys_;
    std::shared_ptr<RequestHeaders> defaultRequestHeaders_;
    std::unique_ptr<SessionApi> payoutSession_, userSession_, walletSession_;

    AsyncLock payoutSemaphore, refreshTimeSemaphore, uploadProfileSemaphore, walletSemaphore,
        vaultLogSemaphore;

    std::optional<Balance> walletBalance_, vaultBalance_;
    std::string currencyName_;
};

}  // namespace pw::Online
