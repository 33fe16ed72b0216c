/*
 * Takes the game online in a fixed sequence, then carries its save, vault, wallet and payout
 * requests to the backend client. The start-up routine waits for the network and the player's ids,
 * creates onlineSdk_, fetches the server time and then loads profile and wallet side by side
 * before it sets isInitialized_. The operations offered to the rest of the game mostly test that
 * flag first and answer with a failure or do nothing while it is false. Each one awaits a client
 * task and rules out a fault before it reads the result. Progress is kept as bits in
 * currentState_, of which ValidServerTime alone is taken back, on a pause.
 */
#include "online/online_manager.h"

#include <algorithm>
#include <utility>

#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "economy/currency_value.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "online/paypal_login_behavior.h"
#include "persistence/tracking_service.h"

namespace pw {

using Online::EndpointError;
using Online::PayoutOption;
using Online::PayoutProvider;
using Online::PayoutStatus;
using Online::RetrievePayoutListResult;
using Online::RetrievePayoutProvidersResult;

namespace {

// Hands a list answer of the backend to its callback: nothing for a fault or no answer.
template <class Result, class Callback>
FrameRoutine PassList(Task<std::optional<Result>> fetch, Callback callback) {
    // The task is a by-value parameter, so it lives in the coroutine frame until the answer has
    // been passed on.
    co_await TaskCompletion(fetch);
    if (fetch.IsFaulted() || !fetch.Result()) {
        callback(std::nullopt);
        co_return;
    }
    callback(fetch.Result()->arrayContainer);
}

}  // namespace

// Works as a chain: the dependency check must report "Available" before the handlers are
// registered, and the component counts as initialised only when the first token arrives. With no
// messaging on the platform it logs an error and stays uninitialised.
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
            // Incoming messages are dropped; the token is all that is kept from this service.
            push->OnMessageReceived([](std::string) {});
        });
}

void OnlineManager::OnCreated() {
    // Both hooks are set before the start-up routine begins, so wallet and save code can reach the
    // manager early and gets the "not initialised" answers until then.
    WalletService::Attach(this);
    SaveManager::uploader = this;
    StartRoutine(Initialize());
}

// Clearing the shared flag first tells an upload still in flight that it must not touch this
// object when it resumes.
void OnlineManager::OnDestroy() {
    *alive_ = false;
    WalletService::Detach(this);
    // The hook is cleared only if it still points here, so a manager that has taken over in the
    // meantime stays registered.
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

// Tells only that the platform reports a carrier or local network. Requests to the backend can
// still fail while this is true.
bool OnlineManager::HasInternet() const {
    const NetworkReachability r = FrameLoop::Current().platform().InternetReachability();
    return r == NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Gives -1 until the start-up routine has made the client, which keeps "unknown" apart from a real
// balance of 0.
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
    // IsLive is tested before Current because the tracking service may not exist yet. Both ids
    // must be there, as the client below receives them once, in its constructor.
    co_await Until{[] {
        if (!TrackingService::IsLive()) {
            return false;
        }
        const TrackingService& tracking = TrackingService::Current();
        return !tracking.userId().empty() && tracking.advertisingIdRetrieved();
    }};
    // Fetching the ids can take a while and the network may have gone in the meantime, so it is
    // checked a second time.
    co_await UntilPolled{[this] { return HasInternet(); }};
    onlineSdk_ =
        std::make_unique<Online::OnlineSdk>(userId(), advertisingId(), Online::ApiKeys::Default());
    SetState(OnlineState::LoggedIn);

    auto timeRoutine = RefreshServerTimeRoutine();
    co_await timeRoutine;
    // A refused player never gets past this wait: the time routine then sets UserIsBanned instead
    // of ValidServerTime, so neither profile nor wallet is loaded and isInitialized_ stays false.
    co_await Until{[this] { return IsCurrentTimeValid(); }};

    // Started without waiting, so the wallet loads while the profile is being fetched; payoutDone_
    // below joins the two.
    StartRoutine(LoadPayoutSystem());
    auto profileRoutine = LoadProfile();
    co_await profileRoutine;
    // Waits for the wallet attempt to end, not for it to succeed. Waiting for PaymentInitialized
    // instead would hang the start-up after a failed attempt.
    co_await Until{[this] { return payoutDone_; }};

    // Must come before the refresh, which does nothing while the flag is false.
    isInitialized_ = true;
    RefreshVault();
}

// Has three outcomes: a fault leaves the state bits as they are, an empty answer marks the player
// as banned, and a time sets the game clock. Used by the start-up and again after every resume of
// an initialised game.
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
    // The clock is set before the bit, so code that sees ValidServerTime already reads the
    // server's time.
    TimerUtility::SetServerDateTime(*serverTime);
    SetState(OnlineState::ValidServerTime);
}

// A failed or empty download leaves ValidProfile unset and the save manager untouched, yet the
// start-up goes on and still ends initialised.
FrameRoutine OnlineManager::LoadProfile() {
    Task<std::optional<SaveObject>> download = onlineSdk_->DownloadUserProfile(0);
    co_await TaskCompletion(download);
    if (download.IsFaulted() || !download.Result()) {
        co_return;
    }
    // The save manager is another component and may be created later than this one, so the
    // downloaded profile waits for it.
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
    // Set on success and failure alike, since the start-up routine waits for it.
    payoutDone_ = true;
}

Task<> OnlineManager::UploadSave(const SaveObject& save) {
    if (!isInitialized_) {
        return Task<>::Completed();
    }
    // A task that has already ended does not count as running, so one left in uploadRunning_
    // cannot block the next upload.
    if (uploadRunning_ && !uploadRunning_->IsCompleted()) {
        return *uploadRunning_;
    }
    uploadRunning_ = UploadRoutine(this, alive_, onlineSdk_.get(), save);
    return *uploadRunning_;
}

// Static, with the save taken by value: the coroutine can outlive both the caller's object and the
// manager. After the wait it reads only the shared flag, and uses `self` only if that is still
// true.
Task<> OnlineManager::UploadRoutine(OnlineManager* self, std::shared_ptr<bool> alive,
                                    Online::OnlineSdk* sdk, SaveObject save) {
    Task<bool> upload = sdk->UploadSave(std::move(save));
    co_await TaskCompletion(upload);
    if (*alive) {
        self->uploadRunning_.reset();
    }
}

// Entry point for the save manager. Without a save object there is nothing to send, and the caller
// gets a completed task it can await as usual.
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

// Before initialisation the callback gets false within this call, not in a later frame, and
// nothing is announced or tracked.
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

// The order is fixed: the caller's callback, the currency notification, then the tracking event. A
// refused transfer of 5 thus gives callback(false), a notification of 5 vouchers and an event for
// 5.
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

// Follows the pattern of TransferToWallet: an immediate false before initialisation, otherwise one
// callback when the backend has answered. An empty callback is allowed.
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

FrameRoutine OnlineManager::RetrievePayoutOptions(
    std::function<void(std::optional<std::vector<PayoutProvider>>)> payoutOptionsList) {
    if (!isInitialized_) {
        payoutOptionsList(std::nullopt);
        co_return;
    }
    auto pass = PassList(onlineSdk_->RetrievePayoutOptions(), std::move(payoutOptionsList));
    co_await pass;
}

FrameRoutine OnlineManager::RetrievePayoutsStatus(
    std::function<void(std::optional<std::vector<PayoutStatus>>)> payoutListCallback) {
    if (!isInitialized_) {
        payoutListCallback(std::nullopt);
        co_return;
    }
    auto pass = PassList(onlineSdk_->RetrievePayoutsStatus(), std::move(payoutListCallback));
    co_await pass;
}

FrameRoutine OnlineManager::RetrieveStaticPayoutOptions(
    std::function<void(std::optional<std::vector<PayoutOption>>)> payoutOptionsList) {
    if (!isInitialized_) {
        payoutOptionsList(std::nullopt);
        co_return;
    }
    Task<std::optional<std::vector<PayoutOption>>> fetch = RetrieveStaticPayoutOptionsAsync();
    co_await TaskCompletion(fetch);
    payoutOptionsList(fetch.IsFaulted() ? std::nullopt : fetch.Result());
}

// Needs only the client, not a finished start-up, so a direct caller can get options earlier than
// through the callback version, which tests isInitialized_.
Task<std::optional<std::vector<PayoutOption>>> OnlineManager::RetrieveStaticPayoutOptionsAsync() {
    if (!onlineSdk_) {
        co_return std::nullopt;
    }
    Task<std::optional<RetrievePayoutProvidersResult>> fetch = onlineSdk_->RetrievePayoutOptions();
    co_await TaskCompletion(fetch);
    if (fetch.IsFaulted() || !fetch.Result()) {
        co_return std::nullopt;
    }
    std::vector<PayoutProvider> providers = fetch.Result()->arrayContainer;
    for (PayoutProvider& provider : providers) {
        // The name is lowered and searched for a part, so "PayPal Europe" matches as well as
        // "paypal".
        if (Online::LowerAscii(provider.name).find("paypal") == std::string::npos) {
            continue;
        }
        // One dynamic option rules out the whole provider. If the first PayPal provider has one
        // and a second has only fixed options, the second one's list is returned.
        const bool dynamic = std::any_of(provider.options.begin(), provider.options.end(),
                                         [](const PayoutOption& o) { return o.id.IsDynamic(); });
        if (!dynamic) {
            co_return std::move(provider.options);
        }
    }
    co_return std::nullopt;
}

// The result points into `list` and is valid only as long as that vector is unchanged. With known
// ids "a" and "b" and a list of "a", "b", "c", it yields "c" if that payout has the wanted option
// id, and null otherwise.
const PayoutStatus* OnlineManager::FindNewPayout(const std::vector<PayoutStatus>& list,
                                                 std::int32_t optionId,
                                                 const std::vector<std::string>& known,
                                                 const std::vector<std::string>& taken) {
    const auto among = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (const PayoutStatus& payout : list) {
        if (payout.optionId == optionId && !among(known, payout.id) && !among(taken, payout.id)) {
            return &payout;
        }
    }
    return nullptr;
}

// Runs in stages: the checks, the PayPal login if needed, the marker, the request, and the payout
// list if the request seems to have failed. The marker stages are skipped when `marker.write` is
// empty.
FrameRoutine OnlineManager::RequestStaticPayout(
    PayoutOption option, std::function<void(RequestPayoutResult)> resultCallback, std::string mail,
    PayoutMarker marker) {
    (void)mail;
    if (!isInitialized_) {
        resultCallback(RequestPayoutResult::OnlineNotInitialized);
        co_return;
    }
    // A wallet of exactly `units` is enough: 500 passes for an option of 500, 499 does not.
    if (WalletAmount() < option.units) {
        resultCallback(RequestPayoutResult::NotEnoughCurrency);
        co_return;
    }
    SaveManager* saves = SaveManager::instance();
    SaveObject* save = saves != nullptr ? saves->saveObject() : nullptr;
    // A missing save object counts as "not logged in", so the login runs then too.
    if (save == nullptr || !save->isPaypalAuth) {
        Task<std::optional<std::string>> address = onlineSdk_->AuthPaypal();
        co_await TaskCompletion(address);
        if (address.IsFaulted() || !address.Result()) {
            co_return;
        }
        auto& login = gameObject().AddComponent<PaypalLoginBehavior>();
        auto loginRef = ComponentRef<PaypalLoginBehavior>(&login);
        login.StartWebView(*address.Result());
        const ComponentRef<PaypalLoginBehavior>* watched = &loginRef;
        // Ends also when the component has vanished, since its state could then never change. The
        // pointer to loginRef stays valid because that local lives in the coroutine frame.
        co_await Until{[watched] {
            const PaypalLoginBehavior* l = watched->get();
            return l == nullptr ||
                   l->loginState() == PaypalLoginBehavior::State::Completed_Success ||
                   l->loginState() == PaypalLoginBehavior::State::Completed_Failed;
        }};
        PaypalLoginBehavior* finished = loginRef.get();
        const bool success =
            finished != nullptr &&
            finished->loginState() == PaypalLoginBehavior::State::Completed_Success;
        // The login component is removed after success and failure alike, so the next attempt adds
        // a fresh one. Its state has been read above, before it goes.
        if (finished != nullptr) {
            gameObject().DestroyComponent(*finished);
        }
        if (!success) {
            resultCallback(RequestPayoutResult::PaypalLoginFailed);
            co_return;
        }
        // Fetched again because the save manager or its object may have been replaced during the
        // login. The flag set here spares the player the login at the next payout.
        saves = SaveManager::instance();
        if (saves != nullptr && saves->saveObject() != nullptr) {
            saves->saveObject()->isPaypalAuth = true;
            saves->RequestSave();
        }
    }
    std::vector<std::string> known;
    if (marker.write) {
        Task<std::optional<RetrievePayoutListResult>> before = onlineSdk_->RetrievePayoutsStatus();
        co_await TaskCompletion(before);
        // Without the earlier ids a new payout could not be told from an old one, so the request
        // is not sent at all.
        if (before.IsFaulted() || !before.Result()) {
            resultCallback(RequestPayoutResult::RequestPayoutFailed);
            co_return;
        }
        for (const PayoutStatus& p : before.Result()->arrayContainer) {
            known.push_back(p.id);
        }
        marker.write(known);
        saves = SaveManager::instance();
        bool saved = false;
        if (saves != nullptr && saves->saveObject() != nullptr) {
            // Goes straight to the client: the manager's UploadSave could return an upload already
            // running with an object that lacks the marker, and its task does not tell whether the
            // upload succeeded.
            Task<bool> upload = onlineSdk_->UploadSave(*saves->saveObject());
            co_await TaskCompletion(upload);
            saved = !upload.IsFaulted() && upload.Result();
        }
        // Nothing has been requested yet, so the marker can be withdrawn without asking the
        // backend.
        if (!saved) {
            if (marker.clear) {
                marker.clear();
            }
            resultCallback(RequestPayoutResult::RequestPayoutFailed);
            co_return;
        }
    }
    Online::RequestPayout request;
    request.option = option.id;
    Task<std::optional<EndpointError>> payout = onlineSdk_->RequestPayout(std::move(request));
    co_await TaskCompletion(payout);
    // Here a result means an error; an empty one is success.
    if (payout.IsFaulted() || payout.Result()) {
        // The answer may be lost while the backend booked the payout: its list decides. When
        // the list cannot be had either, the marker stays for the next start to settle.
        bool booked = false;
        if (marker.write) {
            Task<std::optional<RetrievePayoutListResult>> after =
                onlineSdk_->RetrievePayoutsStatus();
            co_await TaskCompletion(after);
            if (!after.IsFaulted() && after.Result()) {
                booked =
                    FindNewPayout(after.Result()->arrayContainer, option.id.id, known) != nullptr;
                // Cleared only after the list was read and shows no new payout.
                if (!booked && marker.clear) {
                    marker.clear();
                }
            }
        }
        if (!booked) {
            resultCallback(RequestPayoutResult::RequestPayoutFailed);
            co_return;
        }
    }
    resultCallback(RequestPayoutResult::PayoutSuccessfull);
    // Booked as a negative amount: an option of 500 units is tracked as -500.
    TrackingService::Current().TrackWallet(-option.units);
}

// While the game is paused the server time counts as unknown, which also makes IsReadyForUpload
// false. Before initialisation this does nothing, so the start-up's own time bit is left alone.
void OnlineManager::OnApplicationPause(bool paused) {
    if (!isInitialized_) {
        return;
    }
    if (paused) {
        RemoveState(OnlineState::ValidServerTime);
    } else {
        // The time and the vault are fetched side by side; the vault does not wait for a valid
        // time.
        StartRoutine(RefreshServerTimeRoutine());
        RefreshVault();
    }
}

}  // namespace pw
