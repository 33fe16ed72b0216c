#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/callbacks.h"

namespace pw {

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
    // The offerwall manager's payout event, while it lives.
    static inline GenericVoidDelegate<std::int32_t>* adjoePayoutClaimed = nullptr;

    // Raised whenever a service fills or clears its entries.
    static inline EmptyVoidDelegate ServicesChanged;

    static double WalletAmount() { return walletAmount ? walletAmount() : 0.0; }
    static std::optional<std::int32_t> VaultAmount() {
        return vaultAmount ? vaultAmount() : std::nullopt;
    }
    static void Reset() {
        trackCoins = nullptr;
        trackDollars = nullptr;
        trackPayoutCardReceived = nullptr;
        walletAmount = nullptr;
        vaultAmount = nullptr;
        transferVouchersFromOfferwall = nullptr;
        trackEvent = nullptr;
        trackWheelSpin = nullptr;
        watchRewardedAdWithAction = nullptr;
        adjoePayoutClaimed = nullptr;
    }
};

}  // namespace pw
