#pragma once

#include <cstdint>
#include <vector>

#include "economy/item_data.h"
#include "economy/symbol_type.h"
#include "economy/victory_type.h"

namespace pw {

// One row of a feature's reward table.
struct RewardData {
    ItemData item;
    std::int32_t tierId = 0;
    float chance = 0;        // percentage weight
    float chanceB = 0;       // weight for a player whose vault is poor ("ChancePoor")
    float publicChance = 0;  // what the chance table shows
    SymbolType symbol = SymbolType::None;

    bool operator==(const RewardData&) const = default;
};

struct TierData {
    std::int32_t index = 0;
    std::int32_t coinsNeeded = 0;  // to level up to this tier
    double fakeMaxPrize = 0;       // the top dollar prize advertised for the tier
    std::int32_t minUnits = 0;     // range of the tier's payout prize units
    std::int32_t maxUnits = 0;

    bool operator==(const TierData&) const = default;
};

struct VictoryTier {
    VictoryType type = VictoryType::Standard;
    std::int32_t coinTrigger = 0;  // the coin sum from which a win shows this type

    bool operator==(const VictoryTier&) const = default;
};

// A lucky card every `nItems` cards, `nTimes` times in a row.
struct Cadence {
    std::int32_t nItems = 0;
    std::int32_t nTimes = 0;

    bool operator==(const Cadence&) const = default;
};

struct SpinParams {
    std::int32_t spinsPerAd = 1;
    std::int64_t refreshTimer = 300;  // seconds
    std::int32_t coinPrice = 0;

    bool operator==(const SpinParams&) const = default;
};

struct GeneralParams {
    double dollarLimit = 0;
    std::int32_t maxAvailableCards = 0;
    std::int64_t cardRefreshTimerInSeconds = 0;
    std::int32_t maxPayouts = 5;  // no table sets it
    std::int32_t freeSlots = 0;
    std::int32_t maxSlotsMinigameItems = 0;
    ItemData slotsMinigamePrize;

    bool operator==(const GeneralParams&) const = default;
};

// The game balance, built once from the ten tables and never changed afterwards.
struct Config {
    GeneralParams general;
    SpinParams luckySlots;
    SpinParams luckySpin;  // no table fills it
    std::vector<TierData> cardTiers;
    std::vector<RewardData> basicCardRewards;
    std::vector<ItemData> basicCardRewards_FTUE;
    std::vector<VictoryTier> victoryTypes;
    std::vector<Cadence> luckyCardCadence;
    std::vector<Cadence> luckyCardCadence_FTUE;
    std::vector<RewardData> luckySlotsRewards;
    // The lucky wheel's own lists: no table fills them.
    std::vector<RewardData> luckySpinRewards;
    std::vector<RewardData> luckySpinRewards_limit;
    std::vector<ItemData> luckySpinRewards_FTUE;
    double maxPrizeUnits = 0;  // maxUnits of the last card tier

    bool operator==(const Config&) const = default;
};

}  // namespace pw
