/*
 * Keeps the payout options of the first provider, maps unit values onto them, and carries out
 * payout requests as frame routines. Lookups by units go through RetrieveOptionForUnits, so name,
 * value and currency describe the same option for as long as the cache is unchanged. A card's
 * payout leaves a claim in the prize save object, which lets SettleClaimsRoutine compare an
 * unanswered request with the backend's payout list later. The claimsRunning set of the prize save
 * manager keeps two routines from handling one card at once. Backend results reach locals of the
 * awaiting routine, and save managers are looked up again after each wait.
 */
#include "online/game_payout_manager.h"

#include <cmath>
#include <limits>
#include <utility>

#include "cards/prize_card_visual_item.h"
#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"
#include "host/frame_loop.h"
#include "online/online_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"

namespace pw {

using Online::PayoutOption;
using Online::PayoutProvider;

void GamePayoutManager::OnCreated() {
    PayoutService::Attach(this);
    RefreshOptions();
    // Both routines wait for the online manager by themselves, so starting them this early is
    // fine.
    StartRoutine(SettleClaimsRoutine());
}

void GamePayoutManager::OnDestroy() {
    PayoutService::Detach(this);
}

void GamePayoutManager::OnApplicationPause(bool /*paused*/) {
    // Runs on pausing and on resuming alike; the flag is not looked at.
    RefreshOptions();
}

void GamePayoutManager::RefreshOptions() {
    StartRoutine(RefreshRoutine());
}

FrameRoutine GamePayoutManager::RefreshRoutine() {
    co_await Until{[] {
        const OnlineManager* online = OnlineManager::instance();
        return online != nullptr && online->isInitialized();
    }};
    std::optional<std::vector<PayoutProvider>> providers;
    bool answered = false;
    // The callback writes to locals by reference. They live in the routine's frame, which stays
    // alive across the co_await below.
    auto fetch = OnlineManager::instance()->RetrievePayoutOptions(
        [&](std::optional<std::vector<PayoutProvider>> list) {
            providers = std::move(list);
            answered = true;
        });
    co_await fetch;
    // A failed or empty answer leaves the earlier options in place, so a lost connection does not
    // empty a usable cache.
    if (answered && providers && !providers->empty() && !providers->front().options.empty()) {
        options_ = std::move(providers->front().options);
    }
}

// The result points into options_ and becomes invalid once a refresh or a payout request replaces
// the vector.
const PayoutOption* GamePayoutManager::GetOptionForId(std::int32_t id) const {
    for (const PayoutOption& option : options_) {
        if (option.id.id == id) {
            return &option;
        }
    }
    return nullptr;
}

const PayoutOption* GamePayoutManager::RetrieveOptionForUnits(std::int32_t refUnits) const {
    // Zero units would divide by zero below, and an empty cache has no front() to fall back on.
    if (refUnits == 0 || options_.empty()) {
        return nullptr;
    }
    const PayoutOption* best = nullptr;
    // Also a cutoff: an option 1000 times too large or too small is not taken as a match. If none
    // is nearer, the first option is returned, so a nonzero refUnits with a filled cache yields a
    // result.
    double bestDistance = 1000;
    for (const PayoutOption& option : options_) {
        const double r = std::abs(static_cast<double>(option.units) / refUnits);
        // The larger of the ratio and its inverse treats too much and too little alike. For
        // refUnits 100, an option of 50 gives r 0.5 and d 2, one of 180 gives d 1.8 and wins. Zero
        // units would make 1 / r meaningless, so they count as infinitely far.
        const double d = r == 0 ? std::numeric_limits<double>::infinity() : std::max(r, 1 / r);
        // Strictly less, so options of 50 and 200 for refUnits 100, both at distance 2, resolve to
        // whichever comes first.
        if (d < bestDistance) {
            bestDistance = d;
            best = &option;
        }
    }
    return best != nullptr ? best : &options_.front();
}

// Draws the unit value for a new prize from the options that fit the player's card tier. If the
// tables are not loaded, the tier is out of range or no option fits, the first option's units are
// used; an empty cache gives 0, which RetrieveOptionForUnits maps to no option.
std::int32_t GamePayoutManager::GetNewPayoutInUnits() const {
    if (options_.empty()) {
        return 0;
    }
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    std::vector<const PayoutOption*> inRange;
    if (csv != nullptr && csv->loadingFinished) {
        const std::int32_t tier = basic != nullptr ? basic->GetTier() : 0;
        const auto& tiers = csv->config.cardTiers;
        if (tier >= 0 && static_cast<std::size_t>(tier) < tiers.size()) {
            for (const PayoutOption& option : options_) {
                // Both bounds are inclusive: with a tier of 100 to 300, options of 100 and 300
                // qualify while 50 and 500 do not.
                if (tiers[tier].minUnits <= option.units && option.units <= tiers[tier].maxUnits) {
                    inRange.push_back(&option);
                }
            }
        }
    }
    const int count = static_cast<int>(inRange.size());
    // The random source is consulted only when there is something to choose from.
    const int k = count > 0 ? FrameLoop::Current().random().Range(0, count) : 0;
    return count > 0 ? inRange[k]->units : options_.front().units;
}

std::string GamePayoutManager::GetPayoutNameForOption(const PayoutOption& option) {
    const std::string amount = FormatFixed(static_cast<double>(option.payout.amount), 2);
    // Lower-cased for the comparison alone, so "EUR" and "eur" match; a currency without a symbol
    // here keeps the backend's spelling, as in "5.00 CHF".
    const std::string currency = Online::LowerAscii(option.payout.currency);
    if (currency == "eur") {
        return amount + " €";
    }
    if (currency == "usd" || currency == "dollar") {
        return "$ " + amount;
    }
    if (currency == "gbp") {
        return "£ " + amount;
    }
    return amount + " " + option.payout.currency;
}

// No value means zero units or an empty cache, the two cases in which the lookup gives null.
std::optional<std::string> GamePayoutManager::GetPayoutNameForUnits(std::int32_t refUnits) const {
    const PayoutOption* option = RetrieveOptionForUnits(refUnits);
    if (option == nullptr) {
        return std::nullopt;
    }
    return GetPayoutNameForOption(*option);
}

// Returns 0 where the name lookup returns no value, so a result of 0 can also mean that no option
// was found.
float GamePayoutManager::GetPayoutValueForUnits(std::int32_t refUnits) const {
    const PayoutOption* option = RetrieveOptionForUnits(refUnits);
    return option != nullptr ? option->payout.amount : 0.0f;
}

std::optional<std::string> GamePayoutManager::GetPayoutCurrencyForUnits(
    std::int32_t refUnits) const {
    const PayoutOption* option = RetrieveOptionForUnits(refUnits);
    if (option == nullptr) {
        return std::nullopt;
    }
    return option->payout.currency;
}

void GamePayoutManager::RequestPerformPayout(std::int32_t units,
                                             std::function<void(RequestPayoutResult)> onFinish,
                                             std::function<void()> onEnded) {
    StartRoutine(RequestPerformPayoutRoutine(units, std::move(onFinish), std::move(onEnded)));
}

// Passing the card makes the routine settle an older claim first and attach a save marker to the
// request.
void GamePayoutManager::RequestCardPayout(std::int32_t card, std::int32_t units,
                                          std::function<void(RequestPayoutResult)> onFinish,
                                          std::function<void()> onEnded) {
    StartRoutine(RequestPerformPayoutRoutine(units, std::move(onFinish), std::move(onEnded), card));
}

namespace {

// Null covers both a missing manager and one still loading, so callers need one check before
// touching the prizes.
PrizeCardSaveManager* LoadedPrizes() {
    PrizeCardSaveManager* prizes = PrizeCardSaveManager::instance();
    return prizes != nullptr && prizes->isLoaded() ? prizes : nullptr;
}

bool IsClaimed(std::int32_t card) {
    if (const PrizeCardSaveManager* prizes = LoadedPrizes()) {
        for (const PrizeCardItem& item : prizes->GetAllPrizes()) {
            if (item.index == card) {
                // The first item with this index decides. An unknown card, or prizes that are not
                // loaded, count as not claimed.
                return item.state == PrizeCardState::Claimed;
            }
        }
    }
    return false;
}

void SaveSoon() {
    if (SaveManager* saves = SaveManager::instance()) {
        saves->RequestSave();
    }
}

// Keeps the card's request in the save object, to be uploaded before the request is sent.
OnlineManager::PayoutMarker CardMarker(std::int32_t card, std::int32_t units,
                                       std::int32_t optionId) {
    OnlineManager::PayoutMarker marker;
    // known travels into the claim as knownPayouts, which settling later uses to tell a new payout
    // from older ones. The lambdas capture plain values and look the prizes up when called, since
    // the manager may have changed by then.
    marker.write = [card, units, optionId](std::vector<std::string> known) {
        if (PrizeCardSaveManager* prizes = LoadedPrizes()) {
            prizes->MarkClaim({card, units, optionId, std::move(known)});
        }
    };
    marker.clear = [card] {
        if (PrizeCardSaveManager* prizes = LoadedPrizes()) {
            prizes->ClearClaim(card);
            // Removing the claim has to reach the save as well, or the next start would find it
            // and settle the card again.
            SaveSoon();
        }
    };
    return marker;
}

}  // namespace

FrameRoutine GamePayoutManager::SettleClaimsRoutine() {
    co_await Until{[] {
        const OnlineManager* online = OnlineManager::instance();
        return online != nullptr && online->isInitialized() && LoadedPrizes() != nullptr;
    }};
    // Only cards no claim of this run holds: a running request settles its own marker.
    std::vector<PrizeCardClaim> claims;
    for (const PrizeCardClaim& claim : LoadedPrizes()->GetClaims()) {
        // insert reports false for a card already held, which is then left to its holder. Cards
        // taken here stay held across the wait, so they must be released at the end.
        if (LoadedPrizes()->claimsRunning.insert(claim.index).second) {
            claims.push_back(claim);
        }
    }
    if (claims.empty()) {
        co_return;
    }
    std::optional<std::vector<Online::PayoutStatus>> list;
    auto fetch = OnlineManager::instance()->RetrievePayoutsStatus(
        [&list](std::optional<std::vector<Online::PayoutStatus>> l) { list = std::move(l); });
    co_await fetch;
    // Looked up again because the prize manager may have gone or been unloaded during the wait.
    PrizeCardSaveManager* prizes = LoadedPrizes();
    if (prizes == nullptr) {
        co_return;
    }
    // Without a list nothing is known, so the claims stay for a later attempt; only the hold on
    // the cards is released below.
    if (list) {
        std::vector<std::string> taken;
        for (const PrizeCardClaim& claim : claims) {
            // Ids already matched are passed along so that one payout does not settle two cards.
            // If cards 3 and 7 claim the same option and the list has one new payout, card 3 takes
            // it, card 7 finds none and its claim is cleared.
            const Online::PayoutStatus* paid =
                OnlineManager::FindNewPayout(*list, claim.optionId, claim.knownPayouts, taken);
            if (paid == nullptr) {
                prizes->ClearClaim(claim.index);
                continue;
            }
            taken.push_back(paid->id);
            settledAsPaid_.push_back(claim.index);
            PrizeCardVisualItem::MarkAsClaimed(claim.index, claim.units);
        }
        SaveSoon();
    }
    // Releases the cards whether or not the list arrived; a card left in the set would be skipped
    // by later settling.
    for (const PrizeCardClaim& claim : claims) {
        prizes->claimsRunning.erase(claim.index);
    }
}

FrameRoutine GamePayoutManager::RequestPerformPayoutRoutine(
    std::int32_t units, std::function<void(RequestPayoutResult)> onFinish,
    std::function<void()> onEnded, std::optional<std::int32_t> card) {
    // Runs on every way out of this routine, a stopped routine included.
    struct Ended {
        std::function<void()> f;
        ~Ended() {
            if (f) {
                f();
            }
        }
    } ended{std::move(onEnded)};
    OnlineManager* online = OnlineManager::instance();
    if (online == nullptr) {
        co_return;
    }
    if (card) {
        const PrizeCardSaveManager* prizes = LoadedPrizes();
        if (prizes == nullptr) {
            co_return;
        }
        if (prizes->FindClaim(*card)) {
            // An earlier request of this card was never answered: the backend's list says first
            // whether it was paid. The claim holds the card, so the settling is done here.
            LoadedPrizes()->claimsRunning.erase(*card);
            auto settle = SettleClaimsRoutine();
            co_await settle;
            if (PrizeCardSaveManager* p = LoadedPrizes()) {
                p->claimsRunning.insert(*card);
            }
            // Going on is allowed only if settling removed the claim without marking the card
            // claimed, meaning the list showed no payout for it. A new request in the other cases
            // could pay the card twice.
            if (IsClaimed(*card) || (LoadedPrizes() && LoadedPrizes()->FindClaim(*card))) {
                co_return;  // paid before, or still not known
            }
        }
    }
    std::optional<std::vector<PayoutProvider>> providers;
    auto fetch = online->RetrievePayoutOptions(
        [&](std::optional<std::vector<PayoutProvider>> list) { providers = std::move(list); });
    co_await fetch;
    if (!providers || providers->empty()) {
        co_return;
    }
    // The options are fetched anew for each payout and replace the cache, so the match below is
    // made on the current list, not on the one the player's figures came from.
    options_ = std::move(providers->front().options);
    const PayoutOption* option = RetrieveOptionForUnits(units);
    if (option == nullptr) {
        co_return;
    }
    // The option is copied into the callback because a refresh during the request can replace
    // options_ and leave the pointer dangling.
    auto payout = online->RequestStaticPayout(
        *option,
        [this, chosen = *option, units, onFinish = std::move(onFinish)](RequestPayoutResult r) {
            // Recorded before onFinish runs, so the caller already finds this result in
            // attempts().
            attempts_.push_back({chosen, units, r});
            if (onFinish) {
                onFinish(r);
            }
        },
        "", card ? CardMarker(*card, units, option->id.id) : OnlineManager::PayoutMarker{});
    // Waiting here keeps the Ended guard alive until the request is over, so onEnded does not run
    // while it is still in progress.
    co_await payout;
}

}  // namespace pw
