/*
 * Finds out who the player is and reports what the player does to two receivers, the event client
 * behind analyticsApi_ and the attribution SDK. Identity is a chain: Startup waits for the
 * network, the SDK answers with a candidate id, AuthUser has the backend confirm it, and
 * OnUserIdValidated publishes what waited. A report fills an event record for Send, goes to the
 * SDK through the Publish helpers, or does both. Simple and detailed SDK events are held until
 * userId_ is set; typed ones and Send do not wait. SDK callbacks hold a ComponentRef, so an answer
 * arriving after the manager's end is dropped.
 */
#include "analytics/tracking_manager.h"

#include <cmath>
#include <utility>

#include "core/build_settings.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "online/access_token.h"
#include "online/online_manager.h"
#include "online/online_sdk.h"
#include "online/session_api.h"
#include "persistence/save_manager.h"

namespace pw {
namespace {

// Sink and Source split one signed change into two fields whose sum is the change and of which at
// most one is nonzero: -50 gives sink -50 and source 0, 30 gives 0 and 30, and 0 gives 0 twice. A
// sink keeps its minus sign.
std::int32_t Sink(std::int32_t change) {
    return change < 0 ? change : 0;
}
std::int32_t Source(std::int32_t change) {
    return change >= 0 ? change : 0;
}

// Minus one marks a balance that could not be read because no OnlineManager exists, which keeps it
// apart from a vault that holds 0. OnlineWallet follows the same rule.
std::int32_t OnlineVault() {
    const OnlineManager* online = OnlineManager::instance();
    return online != nullptr ? online->VaultAmount() : -1;
}
std::int32_t OnlineWallet() {
    const OnlineManager* online = OnlineManager::instance();
    return online != nullptr ? online->WalletAmount() : -1;
}

// Takes its strings by value and moves them into the record. The trailing defaults let a call stop
// early: a report without an amount carries value 0 and an empty unit.
AttributionTypedEvent Typed(AttributionTypedEventKind kind, std::string a, std::string b = {},
                            std::string c = {}, double value = 0, std::string unit = {}) {
    return AttributionTypedEvent{kind,         std::move(a), std::move(b),
                                 std::move(c), value,        std::move(unit)};
}

}  // namespace

void TrackingManager::OnCreated() {
    // The host is an empty string while no settings are loaded. The base URL is worked out once,
    // here, so settings changed later do not reach AuthUser.
    const std::string host =
        BuildSettings::IsLoaded() ? BuildSettings::Current().backendHost : std::string();
    authEndpointBaseURL_ = Online::OnlineSdk::AuthBaseUrl(host);
    // Has to exist before the next two steps: Attach makes the manager available for reports,
    // which go through Send, and Update calls the client each time. Neither checks the pointer.
    analyticsApi_ = std::make_unique<Kestrum::Api>();
    TrackingService::Attach(this);
    SetUpdateEnabled(true);
    // The upload waits for its moment in half-second steps; an idle host need not run every
    // frame of a long wait to find it.
    SetIdleUpdateInterval(0.5);
    // The app's start counts as its first resume: it readies the event client and reads back
    // what the last run left in its backup.
    analyticsApi_->OnApplicationPause(false);
    // Goes on as a routine, because the wait for the network may last any length of time. Reports
    // made meanwhile are already accepted.
    StartRoutine(Startup());
}

void TrackingManager::OnDestroy() {
    TrackingService::Detach(this);
}

void TrackingManager::OnEnable() {
    AdMediationSdk* ads = FrameLoop::Current().platform().AdMediation();
    // An id of zero or more means that the listener is already registered; a second one would
    // report each reward and click twice.
    if (ads == nullptr || mediationListener_ >= 0) {
        return;
    }
    // The SDK keeps the listener beyond this call, so the callbacks ask the ComponentRef for the
    // manager each time instead of holding a bare pointer.
    ComponentRef<TrackingManager> self(this);
    AdMediationListener listener;
    // One reward notification yields two reports, the show before the finish, both under the
    // placement name that the SDK gives.
    listener.rewardedRewarded = [self](AdPlacementInfo placement, AdInfo info) {
        if (TrackingManager* tracking = self.get()) {
            tracking->TrackADShow(placement.placementName, info.adNetwork);
            tracking->TrackADFinished(placement.placementName, info.adNetwork);
        }
    };
    listener.rewardedClicked = [self](AdPlacementInfo placement, AdInfo info) {
        if (TrackingManager* tracking = self.get()) {
            tracking->TrackADClick(placement.placementName, info.adNetwork);
        }
    };
    mediationListener_ = ads->AddListener(std::move(listener));
}

void TrackingManager::OnDisable() {
    if (mediationListener_ < 0) {
        return;
    }
    if (AdMediationSdk* ads = FrameLoop::Current().platform().AdMediation()) {
        ads->RemoveListener(mediationListener_);
    }
    // Goes back to -1 even when the SDK is no longer there, so that the next OnEnable can register
    // anew.
    mediationListener_ = -1;
}

void TrackingManager::Update() {
    analyticsApi_->Update();
}

AttributionSdk* TrackingManager::Attribution() const {
    return FrameLoop::Current().platform().Attribution();
}

FrameRoutine TrackingManager::Startup() {
    // The manager may be created before OnlineManager, so a missing instance counts as "not yet"
    // and is polled again, just like a missing network.
    co_await UntilPolled{[] {
        const OnlineManager* online = OnlineManager::instance();
        return online != nullptr && online->HasInternet();
    }};
    AttributionSdk* attribution = Attribution();
    // Without an attribution SDK there is no candidate id to confirm, so the chain ends here and
    // userId() stays empty.
    if (attribution == nullptr) {
        co_return;
    }
    ComponentRef<TrackingManager> self(this);
    attribution->RequestAttribution(
        [self](AttributionResponse answer) {
            if (TrackingManager* tracking = self.get()) {
                tracking->OnAttributionReady(std::move(answer));
            }
        },
        [](std::string) {});  // the user id stays unknown; nothing is retried
    attribution->OnMediationInitialized([self] {
        if (TrackingManager* tracking = self.get()) {
            tracking->mediationInitialized_ = true;
        }
    });
    // Built once and owned by the manager; the attribution service is merely handed a reference.
    // It is independent of the listener from OnEnable, so switching the manager off leaves the
    // impressions flowing.
    if (AdMediationSdk* ads = FrameLoop::Current().platform().AdMediation();
        ads != nullptr && !impressionForwarder_) {
        impressionForwarder_ = std::make_unique<AdImpressionForwarder>(*ads);
        attribution->UseAdImpressionAdapter(*impressionForwarder_);
    }
}

// Keeps the whole answer for SendUserEvent before the id is confirmed, so attributionResponse()
// can be filled while userId() is still empty.
void TrackingManager::OnAttributionReady(AttributionResponse answer) {
    attributionResponse_ = answer;
    StartRoutine(OnUserIdRetrieved(answer.userId));
}

// The candidate is taken by value because the routine outlives the call that starts it; a
// reference could dangle after the first suspension.
FrameRoutine TrackingManager::OnUserIdRetrieved(std::string candidate) {
    Task<std::optional<std::string>> auth = AuthUser(std::move(candidate));
    co_await TaskCompletion(auth);
    if (auth.IsFaulted()) {
        (void)auth.Result();  // ends this routine with the fault, logged
    }
    // Must be set before OnUserIdValidated, which passes userId() to the event client. An empty
    // result means that no id was confirmed: held events stay held and no new attempt starts from
    // here.
    userId_ = auth.Result();
    if (userId_) {
        OnUserIdValidated();
    }
}

// Compares the id in the backend's token with the one from the attribution service, and the token
// wins: candidate "player-1" with subject "player-2" yields "player-2". A token that cannot be
// read yields "player-1" and an error in the log.
std::string TrackingManager::ConfirmedId(const std::string& candidate,
                                         const std::string& accessToken) {
    const auto text = Online::DecodeToken(accessToken);
    // Preset for the case where decoding already fails, because ParseTokenStructure, which can
    // replace the text, does not run then.
    std::string error = "the access token is not three base64 parts";
    const auto token = text ? Online::ParseTokenStructure(*text, &error) : std::nullopt;
    if (!token) {
        Log::Error("USER_ID Token Exception: " + error);
        return candidate;
    }
    if (token->sub != candidate) {
        Log::Info("USER_ID Change Detected. \nOLD Id: " + candidate + "\nNEW Id: " + token->sub);
        return token->sub;
    }
    Log::Info("USER_ID Validated");
    return candidate;
}

// Asks the backend to confirm the account and repeats until there is a final answer: an id on
// success, nullopt on a code below 500. Each attempt takes the lock afresh and builds its own
// session and headers.
Task<std::optional<std::string>> TrackingManager::AuthUser(std::string candidate) {
    for (;;) {
        std::optional<Online::AsyncResponse<Online::AuthUserResponse>> response;
        {
            // authAsyncRequest_ is shared and is given one session at a time, so two overlapping
            // attempts would replace each other's session.
            auto gate = co_await authSemaphore_.Lock();
            const HostPlatform& host = FrameLoop::Current().platform();
            auto session = std::make_unique<Online::SessionApi>(
                authEndpointBaseURL_,
                Online::OnlineSdk::AuthHeaders(candidate, host.PackageName(), host.AppVersion(),
                                               host.DeviceUniqueIdentifier()));
            authAsyncRequest_.SetUserSession(session.get());
            Log::Info("USER_ID Authentification Request");
            auto call = authAsyncRequest_.MakeApiCall(Online::AuthUserRequest{});
            response = co_await call;
            // The session ends with this block while authAsyncRequest_ lives on, so the bare
            // pointer is taken back before it can dangle.
            authAsyncRequest_.SetUserSession(nullptr);
            Log::Info("USER_ID Authentification Response");
            if (response && !response->error) {
                // A success without a payload is handed on as an empty token, which leaves the
                // choice of the id to ConfirmedId.
                const std::string token =
                    response->payload ? response->payload->accessToken : std::string();
                co_return ConfirmedId(candidate, token);
            }
            // A missing response counts as code 0 and so ends the loop with nullopt, as a 401
            // does. From 500 up, for example on 503, the attempt is repeated after a wait.
            const std::int32_t code = response && response->error ? response->error->code : 0;
            Log::Info("USER_ID Authentification Error: " + std::to_string(code));
            if (code < 500) {
                co_return std::nullopt;
            }
            // Waited holding the lock: one confirmation at a time, back-off included.
            co_await RealSeconds{std::pow(2.0, authRetryCount_)};
            // Raised after the wait, so the pauses are 2^0, 2^1 and 2^2 seconds, that is 1, 2 and
            // 4, and go on doubling. The count is a member, so a later call carries on from it.
            ++authRetryCount_;
        }
    }
}

// Runs once userId_ is set and empties the waiting lists. Simple events go before detailed ones,
// each list in report order, so the order between the two kinds is not kept.
void TrackingManager::OnUserIdValidated() {
    if (AttributionSdk* attribution = Attribution()) {
        ComponentRef<TrackingManager> self(this);
        // advertisingIdRetrieved_ says that the request is over, not that an id exists: a failure
        // sets it too and leaves advertisingId_ empty, so code that waits for the flag can go on.
        attribution->RequestAdvertisingId(
            [self](std::string id) {
                if (TrackingManager* tracking = self.get()) {
                    tracking->advertisingId_ = std::move(id);
                    tracking->advertisingIdRetrieved_ = true;
                }
            },
            [self] {
                if (TrackingManager* tracking = self.get()) {
                    tracking->advertisingIdRetrieved_ = true;
                }
            });
        analyticsApi_->SetUserId(userId());
        for (const auto& name : heldSimple_) {
            attribution->PublishEvent(name);
        }
        for (const auto& e : heldDetailed_) {
            attribution->PublishEvent(e[0], e[1], e[2], e[3]);
        }
        for (const auto& e : heldTyped_) {
            attribution->PublishTypedEvent(e);
        }
    } else {
        advertisingIdRetrieved_ = true;
        analyticsApi_->SetUserId(userId());
    }
    // Cleared in both branches: with no SDK the held events have nowhere to go and are dropped.
    heldSimple_.clear();
    heldDetailed_.clear();
    heldTyped_.clear();
}

void TrackingManager::OnApplicationPause(bool paused) {
    // Until the client is initialized the change is not recorded as an event, though the client
    // itself is still told. The event is added first, so the client already has it when it reacts
    // to the pause.
    if (analyticsApi_->IsInitialized()) {
        Send(paused ? "app.pause.user" : "app.resume.system", EventType::core_platform,
             InterruptEvent{});
    }
    analyticsApi_->OnApplicationPause(paused);
}

// --- attribution

void TrackingManager::PublishSimple(const std::string& name) {
    // An empty id puts the event on the waiting list. With a known id but no SDK the event is
    // dropped.
    if (userId().empty()) {
        heldSimple_.push_back(name);
    } else if (AttributionSdk* attribution = Attribution()) {
        attribution->PublishEvent(name);
    }
}

void TrackingManager::PublishDetailed(const std::string& name, const std::string& cat,
                                      const std::string& elem, const std::string& action) {
    if (userId().empty()) {
        // The positions are fixed: OnUserIdValidated passes e[0] to e[3] straight on as name,
        // category, element and action.
        heldDetailed_.push_back({name, cat, elem, action});
    } else if (AttributionSdk* attribution = Attribution()) {
        attribution->PublishEvent(name, cat, elem, action);
    }
}

void TrackingManager::PublishTyped(AttributionTypedEvent event) {
    if (AttributionSdk* attribution = Attribution()) {
        attribution->PublishTypedEvent(event);
    }
}

// Shared by both offerwall reports, which differ in what they Send. Before the user id is known
// the two typed events go out at once while the simple one waits, so they can arrive far apart.
void TrackingManager::PublishOfferwallOpened() {
    PublishTyped(
        Typed(AttributionTypedEventKind::OfferwallShown, "AdjoeSDK", "Adjoe", "AdjoeOpen"));
    PublishTyped(Typed(AttributionTypedEventKind::LevelStarted, "AdjoeOpenStart", "AdjoeOpen"));
    PublishSimple("AdOfferwallShowEvent");
}

// --- the event catalogue

void TrackingManager::SendUserEvent() {
    const HostPlatform& host = FrameLoop::Current().platform();
    TrackUserEvent e;
    // Takes what is known at this moment. The id is empty until its request has succeeded, so a
    // caller that needs it waits for advertisingIdRetrieved() first.
    e.advertiser_id = advertisingId_;
    e.build_version = host.AppVersion();
    e.device_model = host.DeviceModel();
    e.device_name = host.DeviceName();
    e.language = host.SystemLanguage();
    // The location keeps the record's default while there is no save object, as the attribution
    // fields do while the service has not answered.
    if (SaveManager* saves = SaveManager::instance(); saves && saves->saveObject()) {
        e.location = saves->saveObject()->countryIso;
    }
    if (attributionResponse_) {
        e.attribution_network = attributionResponse_->networkName;
        e.attribution_channel = attributionResponse_->channelName;
        e.attribution_campaign = attributionResponse_->campaignName;
        e.attribution_source = attributionResponse_->sourceId;
        e.attribution_placement = attributionResponse_->sourcePlacement;
        e.attribution_installId = attributionResponse_->installId;
    }
    Send("app.start.system", EventType::core_platform, std::move(e));
}

void TrackingManager::TrackNewTierUnlocked(std::int32_t itemID) {
    TrackUserTierEvent e;
    e.item_id = itemID;
    Send("object.unlocked.user", EventType::game_specific, std::move(e));
}

void TrackingManager::TrackUserCurrencyEvent(const std::string& currencyType,
                                             std::int32_t currencyValue, std::int32_t changeValue) {
    GameCurrencyEvent e;
    e.currency_type = currencyType;
    e.currency_value = currencyValue;
    e.sink = Sink(changeValue);
    e.source = Source(changeValue);
    Send("resource.refresh.system", EventType::monetization, std::move(e));
}

void TrackingManager::TrackVault() {
    VaultEvent e;
    e.vault_amount = OnlineVault();
    Send("vault.refresh.system", EventType::monetization, std::move(e));
}

void TrackingManager::TrackWallet(std::int32_t changeValue) {
    WalletEvent e;
    e.wallet_amount = OnlineWallet();
    e.sink = Sink(changeValue);
    e.source = Source(changeValue);
    Send("wallet.refresh.system", EventType::monetization, std::move(e));
}

void TrackingManager::TrackVaultToWalletTransfersEvent(std::int32_t amount,
                                                       VaultTransferType type) {
    VaultEvent e;
    e.vault_amount = OnlineVault();
    // A transfer uses the same event name as TrackVault, but sends the balance in both fields and
    // adds the moved amount and its type.
    e.vault_status = e.vault_amount;
    e.amount_flow = amount;
    e.transfer_type = type;
    Send("vault.refresh.system", EventType::monetization, std::move(e));
}

void TrackingManager::TrackAdjoeOpened() {
    Send("adjoe.offerwall.user", EventType::monetization, OpenAdjoeEvent{});
    PublishOfferwallOpened();
}

void TrackingManager::TrackFTUE1StAdJoeOfferwallPopup() {
    Send("ftue.first_adjoe_interaction.user", EventType::game_specific, OpenAdjoeEvent{});
    PublishOfferwallOpened();
}

void TrackingManager::TrackAdjoeOfferwallOpen(const std::string& AD_Sdk_Name,
                                              const std::string& AD_Network,
                                              const std::string& AD_Placement) {
    RewardedAdEvent e;
    e.ad_sdk_name = AD_Sdk_Name;
    e.ad_network = AD_Network;
    e.ad_placement = AD_Placement;
    Send("adjoe.offerwall.user", EventType::monetization, std::move(e));
}

void TrackingManager::TrackAdjoeClickEvent() {
    // The pw:: prefix is needed because inside the class the plain name finds the member function,
    // which hides the record type of the same name.
    pw::TrackAdjoeClickEvent e;
    e.ad_sdk_name = "adjoe";
    Send("ad_offerwall.click.user", EventType::monetization, std::move(e));
}

void TrackingManager::TrackAdjoePermissionShow() {
    Send("ftue.adjoe_permission_show.user", EventType::progression, OpenAdjoeEvent{});
}

void TrackingManager::TrackAdjoePermissionClose(const std::string& perm_status) {
    CloseAdjoeEvent e;
    e.permissions_status = perm_status;
    Send("ftue.adjoe_permission_close.user", EventType::progression, std::move(e));
}

void TrackingManager::TrackAdRewardedShowEvent(const std::string& gamePlacement) {
    pw::TrackAdRewardedShowEvent e;
    e.ad_placement = gamePlacement;
    Send("ad.show.system", EventType::monetization, std::move(e));
    PublishTyped(
        Typed(AttributionTypedEventKind::RewardedAdShown, MediationSdkName, "", gamePlacement));
}

void TrackingManager::TrackAdRewardedCancelEvent(const std::string& gamePlacement,
                                                 std::int64_t durationMs) {
    pw::TrackAdRewardedCancelEvent e;
    e.ad_placement = gamePlacement;
    e.duration = durationMs;
    Send("ad.cancel.system", EventType::monetization, std::move(e));
    // The duration goes out twice: as an integer in the event above and here as a double with its
    // unit spelled out.
    PublishTyped(Typed(AttributionTypedEventKind::RewardedAdStopped, MediationSdkName, "",
                       gamePlacement, static_cast<double>(durationMs), "milliseconds"));
}

void TrackingManager::TrackADClick(const std::string& placementName, const std::string& adNetwork) {
    RewardedAdEvent e;
    // ad_sdk_name keeps the record's default here, whereas TrackAdjoeOfferwallOpen replaces it
    // with the caller's name.
    e.ad_network = adNetwork;
    e.ad_placement = placementName;
    Send("ad.click.user", EventType::monetization, std::move(e));
    PublishTyped(
        Typed(AttributionTypedEventKind::RewardedAdClicked, MediationSdkName, "", placementName));
}

void TrackingManager::TrackADShow(const std::string& placementName, const std::string& adNetwork) {
    RewardedAdEvent e;
    e.ad_network = adNetwork;
    e.ad_placement = placementName;
    Send("ad.show.user", EventType::monetization, std::move(e));
    PublishTyped(
        Typed(AttributionTypedEventKind::RewardedAdClosed, MediationSdkName, "", placementName));
}

void TrackingManager::TrackADFinished(const std::string& placementName,
                                      const std::string& adNetwork) {
    pw::TrackAdRewardedFinishedEvent e;
    e.ad_network = adNetwork;
    e.ad_placement = placementName;
    Send("ad.finish.user", EventType::monetization, std::move(e));
    PublishTyped(
        Typed(AttributionTypedEventKind::RewardedAdClosed, MediationSdkName, "", placementName));
}

void TrackingManager::TrackWheelSpin(const std::string& rewardType, std::int32_t amount) {
    TrackWheelSpinEvent e;
    e.rewardType = rewardType;
    e.amount = amount;
    Send("wheel.spin.user", EventType::progression, std::move(e));
}

void TrackingManager::TrackCoins(double valueChange, const std::string& source) {
    TrackCoinsEvent e;
    // The cast drops the fraction toward zero while the typed event keeps it: 12.7 is sent as 12
    // and as 12.7, -0.5 as 0 and as -0.5. The value has to fit into 32 bits.
    e.amount = static_cast<std::int32_t>(valueChange);
    e.placement = source;
    Send("coins.refresh.system", EventType::monetization, std::move(e));
    // The sign picks the kind, and zero falls on the spent side.
    PublishTyped(Typed(valueChange > 0 ? AttributionTypedEventKind::ResourceGained
                                       : AttributionTypedEventKind::ResourceSpent,
                       "currency", "coins", "", valueChange));
}

void TrackingManager::TrackDollars(double valueChange) {
    PublishTyped(Typed(valueChange > 0 ? AttributionTypedEventKind::ResourceGained
                                       : AttributionTypedEventKind::ResourceSpent,
                       "currency", "dollars", "", valueChange));
}

void TrackingManager::TrackCoinsFromAdjoe(std::int32_t coinValue) {
    // The amount travels twice, as text and as a number: 40 gives "40" and 40.0.
    PublishTyped(Typed(AttributionTypedEventKind::ResourceGained, "CoinsFromAdjoe", "Coins",
                       std::to_string(coinValue), static_cast<double>(coinValue)));
}

void TrackingManager::TrackUserScreenTimeInMinutes(std::int32_t minutes) {
    TrackScreenTime e;
    e.minutes = minutes;
    Send("screen_time", EventType::game_specific, std::move(e));
    // The minutes become part of the name, so 15 gives user_screentime_15 and each length is an
    // event of its own. Unlike the Send above, this one waits for the user id.
    PublishSimple("user_screentime_" + std::to_string(minutes));
}

void TrackingManager::TrackPayoutCardClaimed(std::int32_t itemId, std::int32_t cost,
                                             const std::string& value) {
    TrackPayoutCardEvent e;
    e.item_id = itemId;
    e.cost = cost;
    e.value = value;
    Send("payout.click_option.user", EventType::monetization, std::move(e));
}

void TrackingManager::TrackPayoutStatus(
    const std::vector<Online::PayoutStatus>& statuses,
    const std::vector<Online::WalletLog::Entry>& walletEntries) {
    PayoutSnapshopEvent e;
    // Both sources end up in one list, payouts first and wallet entries after them. A wallet entry
    // carries "dynamic" in place of a payout id. Two empty inputs still send an event, with an
    // empty list.
    for (const auto& s : statuses) {
        PayoutSnapshopEvent::Entry entry;
        entry.status = s.status;
        entry.item_id = s.id;
        e.payout_status_list.push_back(std::move(entry));
    }
    for (const auto& w : walletEntries) {
        PayoutSnapshopEvent::Entry entry;
        entry.status = w.extra.status;
        entry.value = w.value.amount;
        entry.item_id = "dynamic";
        e.payout_status_list.push_back(std::move(entry));
    }
    Send("payout.snapshot.user", EventType::monetization, std::move(e));
}

void TrackingManager::TrackFaceVerificationAccept(std::int32_t counter) {
    SendFaceVerification("face_verification.accept.user", counter);
}

void TrackingManager::TrackFaceVerificationCancel(std::int32_t counter) {
    SendFaceVerification("face_verification.cancel.user", counter);
}

void TrackingManager::SendFaceVerification(const std::string& name, std::int32_t counter) {
    FaceVerificationEvent e;
    e.counter = counter;
    Send(name, EventType::verification, std::move(e));
}

// Both TrackEvent overloads and TrackTutorialFTUE reach the attribution service alone, so they
// wait for the user id and leave nothing with the event client.
void TrackingManager::TrackEvent(const std::string& name, const std::string& cat,
                                 const std::string& elem, const std::string& action) {
    PublishDetailed(name, cat, elem, action);
}

void TrackingManager::TrackEvent(const std::string& name) {
    PublishSimple(name);
}

void TrackingManager::TrackTutorialFTUE(const std::string& step) {
    PublishSimple(step);
}

}  // namespace pw
