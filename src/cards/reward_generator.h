#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cards/feature_played_result.h"
#include "core/service_singleton.h"
#include "economy/config.h"
#include "economy/currency.h"

namespace pw {

enum class SortingType : std::int32_t { Ascending = 0, Descending = 1 };

// Decides what a play pays: one row of the feature's reward table, drawn by weighted chance.
// Every draw reads the configuration, the basic card record and the vault balance at the
// moment of the call. A draw that has no rows to draw from (configuration not loaded, empty
// table, a tier without its slice, no save object where one is needed) throws
// std::runtime_error rather than pay something made up.
class RewardGenerator : public ServiceSingleton<RewardGenerator> {
  public:
    // Consecutive scratch card rows that make up one tier's slice, tier 0 first.
    static constexpr std::int32_t prizesPerTier = 16;
    // Top row of each tier, cached by GetMaxRewardsForAllTiers(true).
    std::vector<RewardData> maxRewardsPerTier;

    // A scratch card: the scripted first-time rewards while the player's "played" count has
    // one, when asked for; otherwise a draw over the whole scratch card table.
    FeaturePlayedResult GetBasicRewards(bool withScriptedFtue);
    // The lucky wheel; the currency is not looked at.
    FeaturePlayedResult GetSpinRewardIndex(Currency currency, bool withScriptedFtue);
    // A draw over the slice of the player's current tier. The flag changes nothing: the wheel
    // has no scripted rewards.
    FeaturePlayedResult GetLuckySpinRewardIndex(bool withScriptedFtue);
    // The slots machine for LuckySlots; no result for any other currency.
    std::optional<FeaturePlayedResult> GetSlotsRewardIndex(Currency currency,
                                                           bool withScriptedFtue);
    FeaturePlayedResult GetLuckySlotsRewardIndex();

    // Rows tier * 16 to tier * 16 + 15 of the scratch card table; empty when the table does not
    // hold all 16 (that tier has no wheel).
    std::vector<RewardData> GetTierRewards(int tier) const;
    // The last row of each run of equal tier ids, in table order.
    std::vector<RewardData> GetMaxRewardsForAllTiers(bool cacheReturn);
    // Coin rows by first value, then voucher rows by first value, then the rest as they come.
    static std::vector<RewardData> SortRewardData(std::vector<RewardData> rewards,
                                                  SortingType type);

    // The weighted draw with r from the host's random source.
    static std::int32_t SelectWeightedReward(std::span<const RewardData> rewards);
    // The weighted draw for a given r in [0, 100]: the first row at which the running sum of
    // the weights reaches r, or 0 when they never do. An empty table also gives 0.
    static std::int32_t SelectWeightedReward(std::span<const RewardData> rewards, float r);
    // Whether the rows' `chance` weights apply (rather than `chanceB`) for a vault holding
    // `vaultAmount` vouchers, -1 when none is known: the vault must hold at least the smallest
    // first reward of the table.
    static bool UsesMainWeights(std::span<const RewardData> rewards, std::int32_t vaultAmount);
    // The vault balance as the draw sees it: the backend client's amount, or -1.
    static std::int32_t CurrentVaultAmount();

  protected:
    void OnCreated() override {}
};

}  // namespace pw
