/*
 * Picks the rewards for scratch cards, the lucky wheel and the slots, and prepares the rows for a
 * chance table. Each draw first gets its rows from the loaded configuration, then Draw passes them
 * to SelectWeightedReward, which chooses a weight column by the vault balance and walks the
 * running sum. The wheel and the scratch card share one table: a card draws over all of it, the
 * wheel over the 16 rows of the saved tier. Configuration must be loaded before the first call,
 * and a save must be held for the wheel and for scripted cards.
 */
#include "cards/reward_generator.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "economy/csv_loading_manager.h"
#include "host/frame_loop.h"
#include "persistence/save_manager.h"
#include "persistence/wallet_service.h"

namespace pw {
namespace {

// Returns a reference into the manager's configuration, so callers read the rows in place and copy
// what they hand out.
const Config& LoadedConfig() {
    auto* csv = CsvLoadingManager::instance();
    if (csv == nullptr || !csv->loadingFinished) {
        throw std::runtime_error("RewardGenerator: the configuration is not loaded yet");
    }
    return csv->config;
}

const BasicCardFeatureSave& BasicCardRecord() {
    if (!SaveManager::exists()) {
        throw std::runtime_error("RewardGenerator: no save object is held yet");
    }
    return SaveManager::instance()->saveObject()->basic;
}

// The whole slice or nothing: a wheel lays out all 16 rows.
std::span<const RewardData> TierSlice(const Config& config, int tier) {
    const auto& rows = config.basicCardRewards;
    // Widened before multiplying: tier 1 << 30 times 16 is 2^34, which would overflow 32 bits and
    // could slip past the bounds check.
    const auto start = static_cast<std::int64_t>(tier) * RewardGenerator::prizesPerTier;
    if (tier < 0 ||
        start + RewardGenerator::prizesPerTier > static_cast<std::int64_t>(rows.size())) {
        return {};
    }
    return std::span<const RewardData>(rows).subspan(static_cast<std::size_t>(start),
                                                     RewardGenerator::prizesPerTier);
}

// The index in the result counts from the start of rows, not of the full table: row 5 of tier 2's
// slice is table row 37. The rewards are copied, so a caller may change them without touching the
// configuration. The table name serves just the error text.
FeaturePlayedResult Draw(std::span<const RewardData> rows, const std::string& table) {
    if (rows.empty()) {
        throw std::runtime_error("RewardGenerator: " + table + " has no rows to draw from");
    }
    const std::int32_t index = RewardGenerator::SelectWeightedReward(rows);
    return FeaturePlayedResult{rows[static_cast<std::size_t>(index)].item.rewards, index, false};
}

// A row without rewards matches no currency. That sends it to the last group and lets
// SortByFirstValue call front() without a check.
bool StartsWith(const RewardData& row, Currency currency) {
    return !row.item.rewards.empty() && row.item.rewards.front().currency == currency;
}

void SortByFirstValue(std::vector<RewardData>& group, SortingType type) {
    std::stable_sort(group.begin(), group.end(), [](const RewardData& a, const RewardData& b) {
        return a.item.rewards.front().value < b.item.rewards.front().value;
    });
    // Reversing also turns equal values round: two rows of 100 that ascend as a, b descend as b,
    // a.
    if (type == SortingType::Descending) {
        std::reverse(group.begin(), group.end());
    }
}

}  // namespace

FeaturePlayedResult RewardGenerator::GetBasicRewards(bool withScriptedFtue) {
    const Config& config = LoadedConfig();
    if (withScriptedFtue) {
        // Read only when the script is asked for, so a plain draw works with no save held.
        const std::int32_t played = BasicCardRecord().played;
        const auto& scripted = config.basicCardRewards_FTUE;
        // A negative count from a damaged save is no first-time card.
        if (played >= 0 && static_cast<std::size_t>(played) < scripted.size()) {
            // Index -1 marks a reward that came from the script and has no row in the scratch card
            // table.
            return FeaturePlayedResult{scripted[static_cast<std::size_t>(played)].rewards, -1,
                                       true};
        }
    }
    return Draw(config.basicCardRewards, "the scratch card table");
}

FeaturePlayedResult RewardGenerator::GetSpinRewardIndex(Currency /*currency*/,
                                                        bool withScriptedFtue) {
    return GetLuckySpinRewardIndex(withScriptedFtue);
}

FeaturePlayedResult RewardGenerator::GetLuckySpinRewardIndex(bool /*withScriptedFtue*/) {
    const Config& config = LoadedConfig();
    const std::int32_t tier = BasicCardRecord().tier;
    return Draw(TierSlice(config, tier), "the slice of tier " + std::to_string(tier));
}

std::optional<FeaturePlayedResult> RewardGenerator::GetSlotsRewardIndex(Currency currency,
                                                                        bool /*withScriptedFtue*/) {
    // An empty result means the currency is not one for this machine; an empty slots table throws
    // instead.
    if (currency != Currency::LuckySlots) {
        return std::nullopt;
    }
    return GetLuckySlotsRewardIndex();
}

FeaturePlayedResult RewardGenerator::GetLuckySlotsRewardIndex() {
    return Draw(LoadedConfig().luckySlotsRewards, "the lucky slots table");
}

std::vector<RewardData> RewardGenerator::GetTierRewards(int tier) const {
    const auto slice = TierSlice(LoadedConfig(), tier);
    return {slice.begin(), slice.end()};
}

std::vector<RewardData> RewardGenerator::GetMaxRewardsForAllTiers(bool cacheReturn) {
    const auto& rows = LoadedConfig().basicCardRewards;
    std::vector<RewardData> top;
    if (!rows.empty()) {
        // Runs are taken as they come: a tier id that comes back later starts a new run.
        std::int32_t runTier = rows.front().tierId;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].tierId != runTier) {
                // A change of id shows that the row before it closed its run. Ids 0, 1, 1, 0 give
                // rows 0 and 2 here, and row 3 after the loop.
                top.push_back(rows[i - 1]);
                runTier = rows[i].tierId;
            }
        }
        // The last run has no following row to close it, so it is added here.
        top.push_back(rows.back());
    }
    if (cacheReturn) {
        maxRewardsPerTier = top;
    }
    return top;
}

std::vector<RewardData> RewardGenerator::SortRewardData(std::vector<RewardData> rewards,
                                                        SortingType type) {
    std::vector<RewardData> coins, vouchers, others;
    // The rows are moved out of the by-value parameter; the caller's own vector changes only if it
    // was moved in.
    for (auto& row : rewards) {
        if (StartsWith(row, Currency::Coin)) {
            coins.push_back(std::move(row));
        } else if (StartsWith(row, Currency::Voucher)) {
            vouchers.push_back(std::move(row));
        } else {
            others.push_back(std::move(row));
        }
    }
    SortByFirstValue(coins, type);
    SortByFirstValue(vouchers, type);
    std::vector<RewardData> sorted;
    sorted.reserve(coins.size() + vouchers.size() + others.size());
    for (auto* group : {&coins, &vouchers, &others}) {
        std::move(group->begin(), group->end(), std::back_inserter(sorted));
    }
    return sorted;
}

std::int32_t RewardGenerator::SelectWeightedReward(std::span<const RewardData> rewards) {
    return SelectWeightedReward(rewards, FrameLoop::Current().random().Range(0.0f, 100.0f));
}

std::int32_t RewardGenerator::SelectWeightedReward(std::span<const RewardData> rewards, float r) {
    // Settled once before the walk, so one draw never mixes the two columns.
    const bool main = UsesMainWeights(rewards, CurrentVaultAmount());
    // Single precision throughout: the tables' weights are tuned against these sums.
    float sum = 0.0f;
    for (std::size_t i = 0; i < rewards.size(); ++i) {
        sum += main ? rewards[i].chance : rewards[i].chanceB;
        // A draw equal to the sum belongs to this row: with weights 30, 30, 40, a draw of 30 gives
        // row 0 and 30.001 gives row 1. A draw of exactly 0 gives row 0 even when its weight is 0.
        if (sum >= r) {
            return static_cast<std::int32_t>(i);
        }
    }
    // Weights short of 100 give the rest to the first row.
    return 0;
}

bool RewardGenerator::UsesMainWeights(std::span<const RewardData> rewards,
                                      std::int32_t vaultAmount) {
    // Also the ceiling of the result: if the first rewards all exceed 10000, or no row has a
    // reward, a vault of 10000 is enough for the main weights.
    float smallest = 10000.0f;
    for (const auto& row : rewards) {
        if (row.item.rewards.empty()) {
            continue;
        }
        // Rounded to single precision before comparing, so a first reward of 100.0000001 counts as
        // 100.
        const auto first = static_cast<float>(row.item.rewards.front().value);
        if (first < smallest) {
            smallest = first;
        }
    }
    // An unknown vault arrives as -1 and normally fails here, but passes when a first reward is -1
    // or lower.
    return smallest <= static_cast<float>(vaultAmount);
}

std::int32_t RewardGenerator::CurrentVaultAmount() {
    return WalletService::Current().VaultAmount();
}

}  // namespace pw
