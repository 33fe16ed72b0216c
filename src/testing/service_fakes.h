/*
 * The fakes work in three ways: they return a public field, note the call in a list or counter, or
 * pass it to a std::function that the test has set. State changes only where a method or the test
 * changes it; a recorded request has no effect of its own. When a hook that takes callbacks is
 * unset, the callbacks are dropped uncalled, so the code under test sees an operation that never
 * finishes.
 */
#pragma once

// Stand-ins for the services that lower layers call upward. Each attaches itself for its
// lifetime; a test sets the behaviour it needs, everything else keeps the do-nothing default.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cards/auto_spin_control.h"
#include "cards/identity_check.h"
#include "cards/payout_service.h"
#include "cards/rating_prompt.h"
#include "cards/rewarded_ads.h"
#include "persistence/offerwall_service.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"

namespace pw::testing {

// Records every report.
class RecordingTracking final : public TrackingService {
  public:
    // Amount first, then source, in the order of the calls.
    std::vector<std::pair<double, std::string>> coins;
    std::vector<double> dollars;
    // One tuple per call, holding the two integers and the string in the order they were passed.
    std::vector<std::tuple<int, int, std::string>> cardsReceived, cardsClaimed;
    std::vector<std::pair<std::int32_t, VaultTransferType>> vaultTransfers;
    std::vector<std::string> events;
    // The four-string TrackEvent lands here and not in events, so a test has to look in the list
    // that matches the overload used.
    std::vector<std::array<std::string, 4>> detailedEvents;
    std::vector<std::pair<std::string, std::int32_t>> wheelSpins;
    std::vector<std::int32_t> tiersUnlocked, faceAccepts, faceCancels, screenTimeMinutes;

    std::string user;  // the confirmed user id
    std::string userId() const override { return user; }
    void TrackCoins(double v, const std::string& source) override { coins.emplace_back(v, source); }
    void TrackDollars(double v) override { dollars.push_back(v); }
    void TrackPayoutCardReceived(std::int32_t i, std::int32_t c, const std::string& v) override {
        cardsReceived.emplace_back(i, c, v);
    }
    void TrackPayoutCardClaimed(std::int32_t i, std::int32_t c, const std::string& v) override {
        cardsClaimed.emplace_back(i, c, v);
    }
    void TrackVaultToWalletTransfersEvent(std::int32_t a, VaultTransferType t) override {
        vaultTransfers.emplace_back(a, t);
    }
    void TrackEvent(const std::string& name) override { events.push_back(name); }
    void TrackEvent(const std::string& name, const std::string& cat, const std::string& elem,
                    const std::string& action) override {
        detailedEvents.push_back({name, cat, elem, action});
    }
    void TrackWheelSpin(const std::string& type, std::int32_t amount) override {
        wheelSpins.emplace_back(type, amount);
    }
    void TrackNewTierUnlocked(std::int32_t id) override { tiersUnlocked.push_back(id); }
    void TrackUserScreenTimeInMinutes(std::int32_t m) override { screenTimeMinutes.push_back(m); }
    void TrackFaceVerificationAccept(std::int32_t c) override { faceAccepts.push_back(c); }
    void TrackFaceVerificationCancel(std::int32_t c) override { faceCancels.push_back(c); }
    // The onboarding's reports by name, with their argument after a ':'.
    std::vector<std::string> adjoeEvents;
    void TrackAdjoePermissionShow() override { adjoeEvents.emplace_back("permissionShow"); }
    void TrackAdjoePermissionClose(const std::string& status) override {
        adjoeEvents.push_back("permissionClose:" + status);
    }
    void TrackFTUE1StAdJoeOfferwallPopup() override {
        adjoeEvents.emplace_back("ftue1stOfferwall");
    }
    // Only the sdk is kept; the two unnamed strings are dropped and cannot be checked through this
    // fake.
    void TrackAdjoeOfferwallOpen(const std::string& sdk, const std::string&,
                                 const std::string&) override {
        adjoeEvents.push_back("offerwallOpen:" + sdk);
    }
    void TrackAdjoeClickEvent() override { adjoeEvents.emplace_back("click"); }

    // The ad side: whether the mediation SDK counts as ready, and the rewarded-ad reports as
    // "click:placement", "show:...", "finish:..." with the finished ones' durations.
    bool mediationReady = false;
    std::vector<std::string> adEvents;
    std::vector<std::int64_t> adDurations;
    bool mediationInitialized() const override { return mediationReady; }
    void TrackAdRewardedClickEvent(const std::string& p) override {
        adEvents.push_back("click:" + p);
    }
    void TrackAdRewardedShowEvent(const std::string& p) override {
        adEvents.push_back("show:" + p);
    }
    // Adds to both lists, but adDurations grows only here, so its n-th entry belongs to the n-th
    // finish and not to the n-th entry of adEvents. After one click, one show and one finish,
    // adEvents holds three entries and adDurations one.
    void TrackAdRewardedFinishedEvent(const std::string& p, std::int64_t ms) override {
        adEvents.push_back("finish:" + p);
        adDurations.push_back(ms);
    }

  private:
    // Has to stay the last member: it is built after the fields above and destroyed before them,
    // so the fake is attached only while they exist. The same holds for the other fakes.
    Scope scope_{this};
};

// Notes each transfer but moves no money: a hook that plays a successful transfer has to change
// wallet and vault itself.
class FakeWallet final : public WalletService {
  public:
    // Starts at -1, which a test can tell apart from a balance of 0.
    std::int32_t wallet = -1;
    std::int32_t vault = -1;
    std::function<void(std::int32_t, std::function<void(bool)>, VaultTransferType)> transfer;
    std::vector<std::pair<std::int32_t, VaultTransferType>> transfers;  // every one asked for

    bool initialized = false;

    bool IsInitialized() const override { return initialized; }
    std::int32_t WalletAmount() const override { return wallet; }
    std::int32_t VaultAmount() const override { return vault; }
    void TransferToWallet(std::int32_t amount, std::function<void(bool)> done,
                          VaultTransferType type) override {
        // Recorded before the hook runs, so the hook and any callback it calls already find this
        // request in the list.
        transfers.emplace_back(amount, type);
        // Without a hook, done is destroyed uncalled and the caller gets no answer.
        if (transfer) {
            transfer(amount, std::move(done), type);
        }
    }

  private:
    Scope scope_{this};
};

class FakeOfferwall final : public OfferwallService {
  public:
    // Not owned. The delegate has to outlive its use through this fake; null means there is no
    // payout event yet. After changing the pointer, call Announce to notify the listeners.
    GenericVoidDelegate<std::int32_t>* payoutClaimed = nullptr;
    std::function<void()> open;
    bool canShow = false;
    bool permission = false;
    std::int32_t requests = 0;  // offerwall openings

    void OpenAdJoe() override {
        if (open) {
            open();
        }
    }
    GenericVoidDelegate<std::int32_t>* OnAdjoePayoutClaimedDelegate() override {
        return payoutClaimed;
    }
    bool CanShowOfferwall() const override { return canShow; }
    bool RequestOfferwall() override {
        // Counts only the requests made while canShow is set; a refused one returns false and
        // leaves no trace.
        requests += canShow ? 1 : 0;
        return canShow;
    }
    bool HasAcceptedUsagePermission() const override { return permission; }
    // The payout event appears (or goes) after the service attached.
    void Announce() { Changed.NotifyAction(); }

  private:
    Scope scope_{this};
};

class FakeAds final : public RewardedAds {
  public:
    // Receives the placement, then completed, then failed. The hook may call one of them at once,
    // or store them to play an ad that is still running.
    std::function<void(const std::string&, std::function<void()>, std::function<void()>)> watch;

    void WatchRewardedAdWithAction(const std::string& placement, std::function<void()> completed,
                                   std::function<void()> failed) override {
        if (watch) {
            watch(placement, std::move(completed), std::move(failed));
        }
    }

  private:
    Scope scope_{this};
};

// TryAutoSpin only counts. It does not touch spinning, so a test that needs a turning wheel sets
// that flag itself.
class FakeAutoSpin final : public AutoSpinControl {
  public:
    bool autoSpin = false;
    bool spinning = false;
    std::int32_t tries = 0;

    bool IsAutoSpin() const override { return autoSpin; }
    void SetAutoSpin(bool on) override { autoSpin = on; }
    bool IsWheelSpinning() const override { return spinning; }
    void TryAutoSpin() override { ++tries; }

  private:
    Scope scope_{this};
};

class FakePayouts final : public PayoutService {
  public:
    // The one flag in these fakes that starts as true, so payout options exist unless a test takes
    // them away.
    bool haveOptions = true;
    std::int32_t refreshes = 0;
    std::int32_t newPayoutUnits = 0;
    // While unset, every amount is without a name; an unset valueForUnits gives 0 in the same way.
    std::function<std::optional<std::string>(std::int32_t)> nameForUnits;
    std::function<float(std::int32_t)> valueForUnits;
    std::function<void(std::int32_t, std::function<void(RequestPayoutResult)>)> perform;

    bool HavePayoutOptions() const override { return haveOptions; }
    void RefreshPayoutOptions() override { ++refreshes; }
    std::optional<std::string> PayoutNameForUnits(std::int32_t units) const override {
        return nameForUnits ? nameForUnits(units) : std::nullopt;
    }
    float PayoutValueForUnits(std::int32_t units) const override {
        return valueForUnits ? valueForUnits(units) : 0.0f;
    }
    std::int32_t GetNewPayoutInUnits() const override { return newPayoutUnits; }
    void RequestPerformPayout(std::int32_t units, std::function<void(RequestPayoutResult)> onFinish,
                              std::function<void()> onEnded = {}) override {
        if (perform) {
            // Joins both callbacks into the single one the hook receives: onFinish gets the result
            // first, then onEnded runs. Both are moved into the lambda, so the hook may keep it
            // and call it after this method has returned.
            perform(units, [onFinish = std::move(onFinish),
                            onEnded = std::move(onEnded)](RequestPayoutResult r) {
                onFinish(r);
                // onEnded is empty when the caller leaves out the argument, and calling an empty
                // std::function throws. onFinish has no such check and must be callable.
                if (onEnded) {
                    onEnded();
                }
            });
        }
    }

  private:
    Scope scope_{this};
};

class FakeIdentityCheck final : public IdentityCheck {
  public:
    // Receives success, pending and tryAgain in that order. All three have the same type, so the
    // compiler will not notice if a hook mixes them up.
    std::function<void(std::function<void()>, std::function<void()>, std::function<void()>)> start;

    void StartFaceVerification(std::function<void()> success, std::function<void()> pending,
                               std::function<void()> tryAgain) override {
        if (start) {
            start(std::move(success), std::move(pending), std::move(tryAgain));
        }
    }

  private:
    Scope scope_{this};
};

// Keeps the reasons of the requests in order and counts TryShowRatePopup apart from them; neither
// call changes firstTime.
class FakeRating final : public RatingPrompt {
  public:
    bool firstTime = false;
    std::vector<RateGameRequestedEnum> requests;
    std::int32_t tryShows = 0;

    bool IsRateFirstTime() const override { return firstTime; }
    void RequestRatePopup(RateGameRequestedEnum reason) override { requests.push_back(reason); }
    void TryShowRatePopup() override { ++tryShows; }

  private:
    Scope scope_{this};
};

}  // namespace pw::testing
