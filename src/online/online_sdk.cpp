/*
 * Talks to the payout, user and wallet services and keeps the last known wallet and vault
 * balances. The constructor builds one header set, shares it among three sessions and attaches the
 * endpoint objects to them. Calls made through Gated wait for their gate, so calls under the same
 * gate run one after another, while the profile download and some reward calls take no gate. New
 * balances go through two setters that store first and notify afterwards. A transfer needs a
 * currency name, which a vault refresh supplies.
 */
#include "online/online_sdk.h"

#include <type_traits>
#include <utility>

#include "core/build_settings.h"
#include "host/log.h"

namespace pw::Online {
namespace {

// True when no answer came or the answer carries an error. An answer without a payload does not
// count as failed, so callers that need the payload test it themselves.
template <class T>
bool Failed(const std::optional<AsyncResponse<T>>& response) {
    return !response || response->error.has_value();
}

// One call of an endpoint under one of the client's gates, released as soon as the call ends.
template <class TRequest, class TResult>
Task<std::optional<AsyncResponse<TResult>>> Gated(
    AsyncLock* gate, AsyncRequest<TRequest, TResult>* endpoint,
    std::type_identity_t<std::optional<TRequest>> request = std::nullopt) {
    // The guard lives in the coroutine frame, so the gate stays taken until the awaited call has
    // ended, with an error or without. Gate and endpoint are plain pointers and must outlive the
    // call.
    auto guard = co_await gate->Lock();
    auto call = endpoint->MakeApiCall(std::move(request));
    co_return co_await call;
}

// Turns "1.20.3" into "1203". The parts cannot be recovered, since "12.0.3" gives the same text,
// so the result is no good for comparing versions.
std::string WithoutDots(std::string version) {
    std::erase(version, '.');
    return version;
}

// Gives an empty host while no settings are loaded. The base addresses are then bare paths such as
// "/user/v1".
std::string BackendHost() {
    return BuildSettings::IsLoaded() ? BuildSettings::Current().backendHost : std::string();
}

}  // namespace

// Several values go out under more than one name: the user id under three, the package name under
// three, the app token under two. The version keeps its dots in Version and X-Client-Version and
// loses them in X-App-Version and X-Bundle-Version.
std::shared_ptr<RequestHeaders> OnlineSdk::DefaultHeaders(const std::string& userId,
                                                          const std::string& advertisingId,
                                                          const ApiKeys& keys) {
    const std::string dotless = WithoutDots(keys.version);
    return std::make_shared<RequestHeaders>(RequestHeaders{
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"Version", keys.version},
        {"X-Client-Id", keys.packageName},
        {"X-Client-Token", keys.appToken},
        {"X-User-Id", userId},
        {"X-Locale", "en"},
        {"X-Client-Version", keys.version},
        {"X-Api-Key", keys.prodKey},
        {"X-Pathlyne-Uuid", userId},
        {"X-Pathlyne-ClientId", keys.packageName},
        {"X-Advertiser-Id", advertisingId},
        {"X-App-Id", keys.packageName},
        {"X-App-Token", keys.appToken},
        {"X-App-Version", dotless},
        {"X-Bundle-Version", dotless},
        {"X-User-Uuid", userId},
    });
}

// Static and fed by its arguments alone, so it works before a client exists. The version is sent
// only without dots.
std::shared_ptr<RequestHeaders> OnlineSdk::AuthHeaders(const std::string& userId,
                                                       const std::string& packageName,
                                                       const std::string& version,
                                                       const std::string& deviceId) {
    return std::make_shared<RequestHeaders>(RequestHeaders{
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"X-User-Uuid", userId},
        {"X-App-Id", packageName},
        {"X-App-Version", WithoutDots(version)},
        {"X-Locale", "en"},
        {"X-Device-Id", deviceId},
    });
}

OnlineSdk::OnlineSdk(std::string userId, std::string gaid, ApiKeys apiKeys)
    : userId_(std::move(userId)), advertisingId_(std::move(gaid)), apiKeys_(std::move(apiKeys)) {
    // Reads the members, because the parameters were moved from in the initializer list. It must
    // come before the sessions, which take this pointer.
    defaultRequestHeaders_ = DefaultHeaders(userId_, advertisingId_, apiKeys_);
    // The host is read once here, so settings loaded later do not move an existing client to
    // another address.
    const std::string host = BackendHost();
    if (!userSession_) {
        userSession_ = std::make_unique<SessionApi>(UserBaseUrl(host), defaultRequestHeaders_);
    }
    // The wallet base is the bare host, so its endpoints spell out the whole path, as in
    // "/wallet/v1/vault/balance". Payout and user endpoints give only the part after their base:
    // "/time" becomes "/user/v1/time".
    if (!walletSession_) {
        walletSession_ = std::make_unique<SessionApi>(WalletBaseUrl(host), defaultRequestHeaders_);
    }
    if (!payoutSession_) {
        payoutSession_ = std::make_unique<SessionApi>(PayoutBaseUrl(host), defaultRequestHeaders_);
    }
    // Endpoints get a plain pointer to a session this client owns. Whoever replaces a session has
    // to attach its endpoints again, and a new endpoint needs a line here.
    retrievePayoutProvidersRequest.SetUserSession(payoutSession_.get());
    paypalAuthRequest.SetUserSession(payoutSession_.get());
    requestPayoutRequest.SetUserSession(payoutSession_.get());
    listPayoutsRequest.SetUserSession(payoutSession_.get());
    requestDynamicPayoutRequest.SetUserSession(payoutSession_.get());
    getTimeAsyncRequest.SetUserSession(userSession_.get());
    getProfileAsyncRequest.SetUserSession(userSession_.get());
    uploadProfileAsyncRequest.SetUserSession(userSession_.get());
    retrieveWalletAsyncRequest.SetUserSession(walletSession_.get());
    retrieveVaultAsyncRequest.SetUserSession(walletSession_.get());
    transferVaultBalanceAsyncRequest.SetUserSession(walletSession_.get());
    postImpressionToVaultAsyncRequest.SetUserSession(walletSession_.get());
    getPendingRewards.SetUserSession(walletSession_.get());
    consumeAdjoeReward.SetUserSession(walletSession_.get());
    consumeWelcomeBonus.SetUserSession(walletSession_.get());
    retrieveWalletLogRequest.SetUserSession(walletSession_.get());
}

// Stores before notifying, so a listener that reads WalletAmount sees the new value. It notifies
// even if the balance is unchanged, and an empty balance reads as -1.
void OnlineSdk::SetWalletBalance(std::optional<Balance> balance) {
    walletBalance_ = std::move(balance);
    OnWalletBalanceChanged.NotifyAction();
}

void OnlineSdk::SetVaultBalance(std::optional<Balance> balance) {
    vaultBalance_ = std::move(balance);
    OnVaultBalanceChanged.NotifyAction();
}

// --- payouts

Task<std::optional<RetrievePayoutProvidersResult>> OnlineSdk::RetrievePayoutOptions() {
    auto call = Gated(&payoutSemaphore, &retrievePayoutProvidersRequest);
    auto response = co_await call;
    // The caller gets none both for a failed call and for an answer without a payload, and cannot
    // tell the two apart.
    if (Failed(response)) {
        co_return std::nullopt;
    }
    co_return std::move(response->payload);
}

Task<std::optional<RetrievePayoutListResult>> OnlineSdk::RetrievePayoutsStatus() {
    auto call = Gated(&payoutSemaphore, &listPayoutsRequest);
    auto response = co_await call;
    if (Failed(response)) {
        co_return std::nullopt;
    }
    co_return std::move(response->payload);
}

Task<std::optional<std::string>> OnlineSdk::AuthPaypal() {
    auto call = Gated(&payoutSemaphore, &paypalAuthRequest);
    auto response = co_await call;
    // The address sits in the payload, so here an answer without one is treated like a failure.
    if (Failed(response) || !response->payload) {
        co_return std::nullopt;
    }
    co_return response->payload->uri;
}

// Shared by both payout kinds. Gated has already released the payout gate when the wallet refresh
// starts, so the two gates are not held together.
template <class TRequest>
Task<std::optional<EndpointError>> OnlineSdk::PayoutRequest(
    AsyncRequest<TRequest, EmptyResponse>* endpoint, TRequest request) {
    auto call = Gated(&payoutSemaphore, endpoint, std::move(request));
    auto response = co_await call;
    std::optional<EndpointError> error;
    if (!response) {
        // No answer means there is no error record to pass on, so one with code 0 is made up;
        // returning none would read as success.
        error = EndpointError{"No internal api set", 0};
    } else {
        error = std::move(response->error);
    }
    // The wallet shows what the payout booked off it, whatever the answer.
    auto refresh = RefreshWallet();
    // Awaited so that the caller resumes after the refresh has ended. Its own success or failure
    // is ignored and does not alter the payout's result.
    co_await refresh;
    co_return error;
}

// The type needs its namespace because the method of the same name hides it inside the class.
Task<std::optional<EndpointError>> OnlineSdk::RequestPayout(Online::RequestPayout request) {
    return PayoutRequest(&requestPayoutRequest, std::move(request));
}

Task<std::optional<EndpointError>> OnlineSdk::RequestDynamicPayout(
    Online::RequestDynamicPayout request) {
    return PayoutRequest(&requestDynamicPayoutRequest, std::move(request));
}

// The client is passed as a pointer and must outlive both calls. The payout's error is dropped
// here; a caller that needs it uses RequestPayout directly.
Task<> OnlineSdk::RequestPayoutFlowAfterPaypalAuth(OnlineSdk* sdk, PayoutOption option) {
    Online::RequestPayout request;
    request.option = option.id;
    (void)sdk->RequestPayout(std::move(request));
    auto statuses = sdk->RetrievePayoutsStatus();
    (void)co_await statuses;
}

// --- user

Task<std::optional<DateTime>> OnlineSdk::RefreshServerTimeWithDelay(std::int32_t delaySeconds) {
    for (;;) {
        // Declared outside the inner block so that the answer can be examined after the gate is
        // released.
        std::optional<AsyncResponse<TimeResponse>> response;
        {
            auto gate = co_await refreshTimeSemaphore.Lock();
            // The wait happens with the gate held, so a second caller for the time also sits out
            // this delay before sending its own request.
            if (delaySeconds > 0) {
                co_await RealSeconds{static_cast<double>(delaySeconds)};
            }
            auto call = getTimeAsyncRequest.MakeApiCall();
            response = co_await call;
        }
        if (response && !response->error && response->payload) {
            // A time that cannot be parsed counts as no time and leads to another try.
            if (auto time = DateTime::ParseIso8601(response->payload->time)) {
                co_return time;
            }
        }
        if (response && response->error && response->error->code == 403) {
            co_return std::nullopt;
        }
        // From 0 the delays run 1, 3, 7, 15; from 5 they run 11, 23, 47.
        delaySeconds = 2 * delaySeconds + 1;
    }
}

// Takes no gate, and unlike the server time it has no error code that ends the retries: a 403 is
// tried again too.
Task<std::optional<SaveObject>> OnlineSdk::DownloadUserProfile(std::int32_t delaySeconds) {
    for (;;) {
        if (delaySeconds > 0) {
            co_await RealSeconds{static_cast<double>(delaySeconds)};
        }
        auto call = getProfileAsyncRequest.MakeApiCall();
        auto response = co_await call;
        if (!Failed(response)) {
            co_return std::move(response->payload);
        }
        delaySeconds = 2 * delaySeconds + 1;
    }
}

// Makes a single attempt and leaves repeating it to the caller.
Task<bool> OnlineSdk::UploadSave(SaveObject saveObject) {
    auto call = Gated(&uploadProfileSemaphore, &uploadProfileAsyncRequest, std::move(saveObject));
    auto response = co_await call;
    co_return !Failed(response);
}

// --- wallet and rewards

Task<bool> OnlineSdk::InitializeWalletSystem() {
    // The vault goes first because its answer sets the currency name, which RefreshWallet uses for
    // a zero balance. If it fails, the wallet is not asked for.
    Task<bool> vault = RefreshVault();
    if (!co_await vault) {
        co_return false;
    }
    auto wallet = RefreshWallet();
    co_return co_await wallet;
}

Task<bool> OnlineSdk::RefreshWallet() {
    auto call = Gated(&walletSemaphore, &retrieveWalletAsyncRequest);
    auto response = co_await call;
    if (Failed(response)) {
        co_return false;
    }
    // Noted before the payload is moved into the setter.
    const bool hasBalance = response->payload.has_value();
    SetWalletBalance(std::move(response->payload));
    // A success without a balance means zero. Listeners are notified twice, first with the empty
    // balance (-1) and then with 0.
    if (!hasBalance) {
        if (currencyName_.empty()) {
            currencyName_ = "coins";
        }
        Balance zero;
        zero.currency = currencyName_;
        SetWalletBalance(zero);
    }
    co_return true;
}

Task<bool> OnlineSdk::RefreshVault() {
    auto call = Gated(&walletSemaphore, &retrieveVaultAsyncRequest);
    auto response = co_await call;
    if (Failed(response)) {
        co_return false;
    }
    const bool hasBalance = response->payload.has_value();
    if (hasBalance) {
        // Copied before the move below, and used by later transfers and zero wallet balances.
        currencyName_ = response->payload->currency;
    }
    SetVaultBalance(std::move(response->payload));
    if (!hasBalance) {
        currencyName_ = "coins";
        Balance zero;
        zero.currency = "coins";
        SetVaultBalance(zero);
    }
    co_return true;
}

// Without a currency name it returns false and sends nothing. On failure both stored balances stay
// as they were.
Task<bool> OnlineSdk::TransferVaultCurrency(std::int32_t amount) {
    if (currencyName_.empty()) {
        co_return false;
    }
    VaultTransferRequest request;
    request.reason = "transfer";
    request.value.amount = amount;
    request.value.currency = currencyName_;
    auto call = Gated(&walletSemaphore, &transferVaultBalanceAsyncRequest, std::move(request));
    auto response = co_await call;
    if (Failed(response) || !response->payload) {
        co_return false;
    }
    // Both balances come from the one answer, so no refresh is needed. The vault's listeners are
    // notified before the wallet is updated.
    SetVaultBalance(response->payload->vaultBalance);
    SetWalletBalance(response->payload->walletBalance);
    co_return true;
}

Task<bool> OnlineSdk::PostImpressionCompleted() {
    auto call = Gated(&walletSemaphore, &postImpressionToVaultAsyncRequest);
    auto response = co_await call;
    // An answer without a balance is a failure here and leaves the vault as it was, whereas
    // RefreshVault turns it into zero.
    if (Failed(response) || !response->payload) {
        co_return false;
    }
    SetVaultBalance(std::move(response->payload));
    co_return true;
}

Task<std::optional<PendingRewards::Entry>> OnlineSdk::GetPendingAdjoeClientRewards() {
    Task<std::optional<AsyncResponse<PendingRewards::Entry>>> call =
        getPendingRewards.MakeApiCall();
    // Waits for the end of the call without taking its result, so a fault can be logged and turned
    // into none below.
    co_await TaskCompletion(call);
    if (call.IsFaulted()) {
        Log::Error("pendingRewardsTask faulted");
        co_return std::nullopt;
    }
    const auto& response = call.Result();
    if (!response) {
        Log::Error("GetPendingRewards: task result is null");
        co_return std::nullopt;
    }
    if (response->error) {
        Log::Error("Get pending rewards failed: " + response->error->err);
        co_return std::nullopt;
    }
    if (!response->payload) {
        Log::Error("GetPendingRewards: payload is null");
        co_return std::nullopt;
    }
    // A substring test: a longer type that contains this word passes as well.
    if (response->payload->type.find("adjoePlaytime") == std::string::npos) {
        Log::Error("We're only implementing adjoePlaytime at the moment not " +
                   response->payload->type);
        co_return std::nullopt;
    }
    co_return response->payload;
}

Task<bool> OnlineSdk::ConsumeAdjoeRewards() {
    auto call = consumeAdjoeReward.MakeApiCall();
    auto response = co_await call;
    // Only a confirmed acknowledgement: a request that got no answer may not have reached the
    // backend, and paying it out would take the vouchers from the vault a second time later.
    co_return !Failed(response);
}

// Only code 120 turns an error into success. An answer with code 121, or no answer, gives false.
Task<bool> OnlineSdk::ConsumeWelcomeBonus() {
    auto call = consumeWelcomeBonus.MakeApiCall();
    auto response = co_await call;
    if (!Failed(response)) {
        co_return true;
    }
    // The backend answers 120 when the bonus was already given: the player has it.
    co_return response && response->error && response->error->code == 120;
}

// Has a gate of its own, so reading the log does not wait for balance calls or transfers.
Task<std::optional<WalletLog>> OnlineSdk::RetrieveWalletLog() {
    auto call = Gated(&vaultLogSemaphore, &retrieveWalletLogRequest);
    auto response = co_await call;
    if (Failed(response)) {
        co_return std::nullopt;
    }
    co_return std::move(response->payload);
}

}  // namespace pw::Online
