#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/callbacks.h"

namespace pw {

// Why the rating prompt is asked for. Keep the values stable.
enum class RateGameRequestedEnum : std::int32_t {
    None = 0,
    FirstTime = 1,
    CardLevelup = 2,
    Payout = 3
};

// The outcome of a payout request. Keep the values stable.
enum class RequestPayoutResult : std::int32_t {
    OnlineNotInitialized = 0,
    PaypalLoginFailed = 1,
    RequestPayoutFailed = 2,
    PayoutSuccessfull = 3,
    NotEnoughCurrency = 4,
};

// Where vouchers moved from the vault into the wallet came from; only passed on to tracking.
// Keep the values stable.
enum class VaultTransferType : std::int32_t {
    FromAdjoe = 0,
    FromSlots = 1,
    FromWelcomeBonus = 2,
};

// Calls from the lower layers into services that are built above them (tracking, the backend
// client, the offerwall). Each such service fills its entries when it is created and clears them
// when it goes; until then a call does nothing and a query answers "not known".
struct GameHooks {
    // Tracking: a coin or dollar change with its source ("wheel", "slots", ...).
    static inline std::function<void(double amount, const std::string& source)> trackCoins;
    static inline std::function<void(double amount)> trackDollars;
    // Tracking: a prize card was stored (its list position, units and units as text).
    static inline std::function<void(std::int32_t index, std::int32_t units,
                                     const std::string& value)>
        trackPayoutCardReceived;
    // Backend client: the vouchers in the player's server wallet and vault.
    static inline std::function<double()> walletAmount;
    static inline std::function<std::optional<std::int32_t>()> vaultAmount;
    // Backend client: move offerwall vouchers from the vault into the wallet.
    static inline std::function<void(std::int32_t vouchers)> transferVouchersFromOfferwall;
    // Backend client: move `amount` vouchers from the vault into the wallet. `done` gets whether
    // the backend took the transfer; the implementation announces the voucher change and
    // reports the transfer with `type` whatever the outcome.
    static inline std::function<void(std::int32_t amount, std::function<void(bool)> done,
                                     VaultTransferType type)>
        transferToWallet;
    // Tracking: a vault-to-wallet transfer.
    static inline std::function<void(std::int32_t amount, VaultTransferType type)>
        trackVaultToWalletTransfers;
    // Tracking: a plain named event ("spin_regular").
    static inline std::function<void(const std::string& eventName)> trackEvent;
    // Tracking: a wheel spin with the kind and whole amount of its first reward.
    static inline std::function<void(const std::string& rewardType, std::int32_t amount)>
        trackWheelSpin;
    // Ads: shows a rewarded video for `placement`; `completed` runs when it was watched to the
    // end, `failed` (may be empty) when it was not.
    static inline std::function<void(const std::string& placement, std::function<void()> completed,
                                     std::function<void()> failed)>
        watchRewardedAdWithAction;
    // Tracking: a detailed event (name, category, element, action) and the card-flow events.
    static inline std::function<void(const std::string& name, const std::string& cat,
                                     const std::string& elem, const std::string& action)>
        trackDetailedEvent;
    static inline std::function<void(std::int32_t tier)> trackNewTierUnlocked;
    static inline std::function<void(std::int32_t index, std::int32_t units,
                                     const std::string& value)>
        trackPayoutCardClaimed;
    static inline std::function<void(std::int32_t counter)> trackFaceVerificationAccept;
    static inline std::function<void(std::int32_t counter)> trackFaceVerificationCancel;

    // The spinning wheel: its shared auto-spin flag, the spin in progress and the next
    // automatic spin after a card play.
    static inline std::function<bool()> isAutoSpin;
    static inline std::function<void(bool on)> setAutoSpin;
    static inline std::function<bool()> isWheelSpinning;
    static inline std::function<void()> tryAutoSpin;

    // Payout options: the cache, its refresh, the names and values of unit amounts, the units of
    // a new prize card and a payout request that reports its outcome once.
    static inline std::function<bool()> havePayoutOptions;
    static inline std::function<void()> refreshPayoutOptions;
    static inline std::function<std::optional<std::string>(std::int32_t units)> payoutNameForUnits;
    static inline std::function<float(std::int32_t units)> payoutValueForUnits;
    static inline std::function<std::int32_t()> getNewPayoutInUnits;
    static inline std::function<void(std::int32_t units,
                                     std::function<void(RequestPayoutResult)> onFinish)>
        requestPerformPayout;

    // Identity check before a payout: exactly one of the three outcomes is called back.
    static inline std::function<void(std::function<void()> success, std::function<void()> pending,
                                     std::function<void()> tryAgain)>
        startFaceVerification;

    // The offerwall's permission onboarding, opened where the player needs vouchers.
    static inline std::function<void()> openAdJoe;

    // The rating prompt.
    static inline std::function<bool()> isRateFirstTime;
    static inline std::function<void(RateGameRequestedEnum reason)> requestRatePopup;
    static inline std::function<void()> tryShowRatePopup;

    // The offerwall manager's payout event, while it lives.
    static inline GenericVoidDelegate<std::int32_t>* adjoePayoutClaimed = nullptr;

    // Raised whenever a service fills or clears its entries.
    static inline EmptyVoidDelegate ServicesChanged;

    static double WalletAmount() { return walletAmount ? walletAmount() : 0.0; }
    static std::optional<std::int32_t> VaultAmount() {
        return vaultAmount ? vaultAmount() : std::nullopt;
    }
    // The wallet as the prize cards show it: -1 while no balance is known.
    static double KnownWalletAmount() { return walletAmount ? walletAmount() : -1.0; }
    static bool IsAutoSpin() { return isAutoSpin && isAutoSpin(); }
    static void SetAutoSpin(bool on) {
        if (setAutoSpin) {
            setAutoSpin(on);
        }
    }
    static bool IsWheelSpinning() { return isWheelSpinning && isWheelSpinning(); }
    // No payout service, no options: a new prize card is then worth nothing.
    static std::int32_t NewPayoutInUnits() {
        return getNewPayoutInUnits ? getNewPayoutInUnits() : 0;
    }
    static void Reset() {
        trackCoins = nullptr;
        trackDollars = nullptr;
        trackPayoutCardReceived = nullptr;
        walletAmount = nullptr;
        vaultAmount = nullptr;
        transferVouchersFromOfferwall = nullptr;
        transferToWallet = nullptr;
        trackVaultToWalletTransfers = nullptr;
        trackEvent = nullptr;
        trackWheelSpin = nullptr;
        watchRewardedAdWithAction = nullptr;
        trackDetailedEvent = nullptr;
        trackNewTierUnlocked = nullptr;
        trackPayoutCardClaimed = nullptr;
        trackFaceVerificationAccept = nullptr;
        trackFaceVerificationCancel = nullptr;
        isAutoSpin = nullptr;
        setAutoSpin = nullptr;
        isWheelSpinning = nullptr;
        tryAutoSpin = nullptr;
        havePayoutOptions = nullptr;
        refreshPayoutOptions = nullptr;
        payoutNameForUnits = nullptr;
        payoutValueForUnits = nullptr;
        getNewPayoutInUnits = nullptr;
        requestPerformPayout = nullptr;
        startFaceVerification = nullptr;
        openAdJoe = nullptr;
        isRateFirstTime = nullptr;
        requestRatePopup = nullptr;
        tryShowRatePopup = nullptr;
        adjoePayoutClaimed = nullptr;
    }
};

}  // namespace pw
