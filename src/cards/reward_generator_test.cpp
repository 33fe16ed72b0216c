/*
 * Checks which row a play pays and which state it needs to do so. Small tables are built with Row
 * and Weighted, handed over through UseConfig, and paired with a save from HoldSave and a fake
 * wallet from SetVault where a test needs them. Most tables give a single row all the weight, so
 * the outcome is known despite the random source. One test instead draws many times from a fixed
 * seed and compares the counts with the weights.
 */
#include "cards/reward_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "economy/csv_loader.h"
#include "economy/csv_loading_manager.h"
#include "persistence/save_manager.h"
#include "testing/service_fakes.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A row whose item pays `value` of `currency` first; `name` tells rows apart in failures.
RewardData Row(std::string name, double value, float chance, float chanceB, std::int32_t tierId = 0,
               Currency currency = Currency::Coin) {
    // The item gets exactly one reward, so value is also the first reward that the choice of
    // weight column looks at. Tests that need an item without rewards clear the list afterwards.
    RewardData row;
    row.item.nameId = std::move(name);
    row.item.rewards = {CurrencyValue(currency, value)};
    row.tierId = tierId;
    row.chance = chance;
    row.chanceB = chanceB;
    row.publicChance = chance;
    return row;
}

// Rows with the given `chance` weights; `chanceB` carries the weights reversed, so a draw on
// the wrong column shows.
std::vector<RewardData> Weighted(std::initializer_list<float> weights) {
    // Weights 10, 20, 70 give chance 10, 20, 70 and chanceB 70, 20, 10. Each row pays 100 first,
    // so a vault of at least 100 selects chance.
    const std::vector<float> w(weights);
    std::vector<RewardData> rows;
    for (std::size_t i = 0; i < w.size(); ++i) {
        rows.push_back(Row("row" + std::to_string(i), 100, w[i], w[w.size() - 1 - i]));
    }
    return rows;
}

std::vector<std::string> Names(const std::vector<RewardData>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(row.item.nameId);
    }
    return names;
}

// The backend client's vault, for the test that sets it.
std::optional<testing::FakeWallet> server;

// Creates the fake wallet on first use and keeps it until the fixture resets it, so a later call
// in the same test just changes the balance. No amount is stored as -1, the value for an unknown
// vault.
void SetVault(std::optional<std::int32_t> amount) {
    if (!server) {
        server.emplace();
    }
    server->vault = amount.value_or(-1);
}

// Gives each test its own services and adds them on demand, so a test can also run with the
// configuration or the save left out.
class RewardGeneratorTest : public testing::CoreFixture {
  protected:
    void SetUp() override {
        // The wallet and the loader's cache live outside the fixture, so they are cleared before
        // it starts as well as after it ends.
        server.reset();
        CSVLoader::ClearCache();
        CoreFixture::SetUp();
    }
    void TearDown() override {
        CoreFixture::TearDown();
        server.reset();
        CSVLoader::ClearCache();
        // A static that would otherwise carry its value into the next test.
        SaveManager::isOnline = true;
    }

    void UseConfig(Config config) {
        // The manager is reused, so a test may call this in a loop and replace the configuration
        // for each case.
        if (!CsvLoadingManager::exists()) {
            loop().CreateObject("CsvLoadingManager").AddComponent<CsvLoadingManager>();
        }
        CsvLoadingManager::instance()->UseConfiguration(std::move(config), {});
    }
    // Returns the record inside the held save, not a copy. Tests change played or tier through it
    // and the next draw sees the new value. It adds a new SaveManager on each call, so the tests
    // call it once.
    BasicCardFeatureSave& HoldSave(std::int32_t played = 0, std::int32_t tier = 0) {
        auto& manager = loop().CreateObject("SaveManager").AddComponent<SaveManager>();
        SaveObject save = SaveObject::CreateNew();
        save.basic.played = played;
        save.basic.tier = tier;
        manager.LoadSaveFromServer(std::move(save));
        return manager.saveObject()->basic;
    }
    RewardGenerator& generator() {
        if (!RewardGenerator::exists()) {
            loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        }
        return *RewardGenerator::instance();
    }
};

// --- the weighted draw

struct DrawCase {
    const char* name;
    std::vector<RewardData> rows;
    // The value the running sum has to reach, passed in directly so that no random source is
    // involved.
    float r;
    std::int32_t expected;
};

// The running sums of 30, 30, 40 are 30, 60 and 100, so the cases sit on and just past the first
// of them. For 10, 10, 10 the sum stops at 30: a draw of 30 still reaches row 2, while 50 is
// reached by none and falls back to row 0.
TEST_F(RewardGeneratorTest, DrawPicksFirstRowWhoseRunningSumReachesTheDraw) {
    SetVault(1'000'000);  // rich: the `chance` column
    const std::vector<DrawCase> cases = {
        {"sum equal to the draw", Weighted({30, 30, 40}), 30.0f, 0},
        {"just past a boundary", Weighted({30, 30, 40}), 30.001f, 1},
        {"top of the range", Weighted({30, 30, 40}), 100.0f, 2},
        {"bottom of the range", Weighted({30, 30, 40}), 0.0f, 0},
        {"shortfall goes to row 0", Weighted({10, 10, 10}), 50.0f, 0},
        {"reaching the short sum", Weighted({10, 10, 10}), 30.0f, 2},
        {"zero first weight, zero draw", Weighted({0, 50, 50}), 0.0f, 0},
        {"zero first weight, small draw", Weighted({0, 50, 50}), 0.0001f, 1},
        {"empty table", {}, 50.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RewardGenerator::SelectWeightedReward(c.rows, c.r), c.expected) << c.name;
    }
}

TEST_F(RewardGeneratorTest, RowsPastASumOf100AreNeverDrawn) {
    SetVault(1'000'000);
    // The sums are 60, 120 and 130. Row 1 already covers everything above 60 up to 100, so row 2
    // is out of reach.
    const auto rows = Weighted({60, 60, 10});
    // Steps of 0.001 from 0 to 100, both ends included. ASSERT stops at the first miss instead of
    // printing one failure for each step.
    for (int step = 0; step <= 100'000; ++step) {
        const float r = static_cast<float>(step) / 1000.0f;
        ASSERT_NE(RewardGenerator::SelectWeightedReward(rows, r), 2) << "r = " << r;
    }
    // The same claim for the overload that takes its draw from the random source.
    for (int i = 0; i < 20'000; ++i) {
        ASSERT_NE(RewardGenerator::SelectWeightedReward(rows), 2);
    }
}

// --- which weights: the vault against the smallest first reward

struct VaultCase {
    const char* name;
    // One entry per row, used as that row's first reward.
    std::vector<std::optional<double>> firstValues;  // none: an item without rewards
    std::optional<std::int32_t> vault;
    // Whether the `chance` column is expected to apply.
    bool main;
};

// The cases with no known vault show that it is compared as plain -1: a first reward of -1 or -2
// is within its reach, 100 is not. The cases from 10000 up show the search's starting value at
// work, where a vault of 10000 is enough even for a single reward of 50000.
TEST_F(RewardGeneratorTest, VaultBelowTheSmallestFirstRewardUsesChancePoor) {
    const std::vector<VaultCase> cases = {
        {"no vault known", {500, 100, 2500}, std::nullopt, false},
        {"no vault known, a first reward of -1", {500, -1, 2500}, std::nullopt, true},
        {"no vault known, a first reward below -1", {500, -2}, std::nullopt, true},
        {"vault equal to the smallest", {500, 100, 2500}, 100, true},
        {"vault one below the smallest", {500, 100, 2500}, 99, false},
        {"empty vault", {500, 100}, 0, false},
        {"all items at 10000 or more, vault 10000", {10000, 25000}, 10000, true},
        {"all items above 10000, vault 10000", {50000}, 10000, true},
        {"all items at 10000 or more, vault 9999", {10000, 25000}, 9999, false},
        {"item without rewards is not counted", {std::nullopt, 300}, 300, true},
        {"item without rewards is not counted, poor", {std::nullopt, 300}, 299, false},
        {"first reward in single precision", {100.0000001}, 100, true},
    };
    for (const auto& c : cases) {
        // chance sends every draw to the first row, chanceB to the last one.
        std::vector<RewardData> rows;
        for (std::size_t i = 0; i < c.firstValues.size(); ++i) {
            const bool first = i == 0;
            const bool last = i + 1 == c.firstValues.size();
            rows.push_back(Row("row" + std::to_string(i), c.firstValues[i].value_or(0),
                               first ? 100.0f : 0.0f, last ? 100.0f : 0.0f));
            // The row keeps its weights, so it can still be drawn; it just no longer counts
            // towards the smallest first reward.
            if (!c.firstValues[i]) {
                rows.back().item.rewards.clear();
            }
        }
        SetVault(c.vault);
        // A draw of 50 stops at the row that holds the whole 100: row 0 on chance, the last row on
        // chanceB. In a table of one row both give 0, and there just the direct check of
        // UsesMainWeights below tells the columns apart.
        const auto expected = c.main ? 0 : static_cast<std::int32_t>(rows.size() - 1);
        EXPECT_EQ(RewardGenerator::SelectWeightedReward(rows, 50.0f), expected) << c.name;
        EXPECT_EQ(RewardGenerator::UsesMainWeights(rows, c.vault.value_or(-1)), c.main) << c.name;
    }
}

// --- the draws follow the weights

// Pearson's statistic of observed counts against weights summing to 100; rows of weight 0 must
// stay empty and add no degree of freedom.
struct Fit {
    double chiSquare = 0;
    // Starts at -1 because the total is fixed: k rows that can be drawn leave k - 1 free counts.
    int degreesOfFreedom = -1;
    int drawsOnZeroWeight = 0;
};

// counts and weights must have the same length. Each row with weight adds the squared distance
// from its expected count, divided by that count.
Fit FitCounts(const std::vector<int>& counts, const std::vector<float>& weights, int draws) {
    Fit fit;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (weights[i] == 0) {
            fit.drawsOnZeroWeight += counts[i];
            continue;
        }
        // A weight of 30 over 200,000 draws expects 60,000 hits, and a weight of 1 expects 2,000.
        // Rows of weight 0 were skipped above, so the division below never meets a zero.
        const double expected = draws * weights[i] / 100.0;
        fit.chiSquare += (counts[i] - expected) * (counts[i] - expected) / expected;
        ++fit.degreesOfFreedom;
    }
    return fit;
}

// Upper 0.1 % points of the chi-square distribution, by degrees of freedom.
constexpr std::array<double, 11> kChiSquare999 = {0,      10.828, 13.816, 16.266, 18.467, 20.515,
                                                  22.458, 24.322, 26.124, 27.877, 29.588};

// Both columns add up to 100, so no draw falls back to row 0 and distorts its count. chance has
// eight rows with weight and is held to the limit for 7 degrees of freedom, 24.322; chanceB has
// six and is held to the one for 5, 20.515.
TEST_F(RewardGeneratorTest, DrawFrequenciesMatchBothWeightColumns) {
    const std::vector<float> chance = {30, 20, 15, 12, 10, 8, 4, 1};
    const std::vector<float> chanceB = {55, 25, 10, 5, 3, 2, 0, 0};
    std::vector<RewardData> rows;
    for (std::size_t i = 0; i < chance.size(); ++i) {
        rows.push_back(Row("row" + std::to_string(i), 100, chance[i], chanceB[i]));
    }
    constexpr int kDraws = 200'000;
    // A fixed seed gives the same counts on each run, so the statistical limit cannot fail now and
    // then by chance.
    loop().random().Seed(0x2a0b);

    struct Column {
        const char* name;
        std::optional<std::int32_t> vault;
        // A reference, so the weight vectors above must outlive the loop.
        const std::vector<float>& weights;
    };
    // Each row pays 100 first: a vault of exactly 100 selects chance, one voucher less selects
    // chanceB.
    for (const Column& column : {Column{"chance", 100, chance}, Column{"chanceB", 99, chanceB}}) {
        SetVault(column.vault);
        std::vector<int> counts(rows.size(), 0);
        for (int i = 0; i < kDraws; ++i) {
            ++counts[static_cast<std::size_t>(RewardGenerator::SelectWeightedReward(rows))];
        }
        const Fit fit = FitCounts(counts, column.weights, kDraws);
        // On chanceB the sum is complete at row 5, so the two rows of weight 0 behind it must stay
        // at zero hits.
        EXPECT_EQ(fit.drawsOnZeroWeight, 0) << column.name;
        // at() throws if a longer table ever needs a limit that the array does not hold.
        EXPECT_LT(fit.chiSquare, kChiSquare999.at(static_cast<std::size_t>(fit.degreesOfFreedom)))
            << column.name << ": counts do not follow the weights";
    }
}

// --- scratch cards

struct BasicCase {
    const char* name;
    // The count written to the save before the card is played.
    std::int32_t played;
    bool withScriptedFtue;
    std::optional<std::size_t> scripted;  // index into the first-time list, or a draw
};

TEST_F(RewardGeneratorTest, ScratchCardIsScriptedWhileTheFirstTimeListLasts) {
    Config config;
    // Both columns hold 0 and 100, so a draw above 0 lands on row 1 whatever the vault holds. An
    // index of 1 therefore identifies a real draw.
    config.basicCardRewards = {Row("never", 5, 0, 0), Row("always", 700, 100, 100)};
    config.basicCardRewards_FTUE = {ItemData{"ftue0", {{Currency::Coin, 10}}, false},
                                    ItemData{"ftue1", {{Currency::Voucher, 2}}, false}};
    UseConfig(config);
    // Kept as a reference so each case can set its own count on the same save.
    auto& record = HoldSave();

    const std::vector<BasicCase> cases = {
        {"first card", 0, true, 0},
        {"second card", 1, true, 1},
        {"list used up", 2, true, std::nullopt},
        {"script not asked for", 0, false, std::nullopt},
        {"damaged negative count", -1, true, std::nullopt},
    };
    for (const auto& c : cases) {
        record.played = c.played;
        const FeaturePlayedResult result = generator().GetBasicRewards(c.withScriptedFtue);
        if (c.scripted) {
            EXPECT_TRUE(result.isFTUE) << c.name;
            // A scripted card has no table row, which its index shows as -1.
            EXPECT_EQ(result.rewardIndex, -1) << c.name;
            EXPECT_EQ(result.rewardList, config.basicCardRewards_FTUE[*c.scripted].rewards)
                << c.name;
        } else {
            EXPECT_FALSE(result.isFTUE) << c.name;
            EXPECT_EQ(result.rewardIndex, 1) << c.name;
            EXPECT_EQ(result.rewardList, config.basicCardRewards[1].item.rewards) << c.name;
        }
    }
}

TEST_F(RewardGeneratorTest, ResultIsACopyThatCannotChangeLaterPlays) {
    Config config;
    config.basicCardRewards = {Row("only", 250, 100, 100)};
    UseConfig(config);
    FeaturePlayedResult first = generator().GetBasicRewards(false);
    // Overwrites the amount in the returned list; the second play must still pay 250 from the
    // configuration.
    first.rewardList.front().value = 1e9;
    EXPECT_EQ(generator().GetBasicRewards(false).rewardList,
              (std::vector<CurrencyValue>{{Currency::Coin, 250}}));
}

// --- the wheel and its tier slices

Config ThreeTierConfig(std::size_t rowCount = 48) {
    // Amounts rise by 100 per row, so no two rows pay the same: row 37 pays 3800. That lets a
    // reward list alone show which table row was drawn.
    Config config;
    for (std::size_t i = 0; i < rowCount; ++i) {
        const auto tier = static_cast<std::int32_t>(i / 16);
        // In every slice only row 5 can be drawn, on either column.
        const float weight = i % 16 == 5 ? 100.0f : 0.0f;
        config.basicCardRewards.push_back(
            Row("t" + std::to_string(tier) + "r" + std::to_string(i % 16),
                100.0 * static_cast<double>(i + 1), weight, weight, tier));
    }
    return config;
}

TEST_F(RewardGeneratorTest, WheelDrawsWithinTheSliceOfTheCurrentTier) {
    const Config config = ThreeTierConfig();
    UseConfig(config);
    HoldSave(/*played=*/0, /*tier=*/2);

    // Tier 2 starts at row 2 * 16 = 32 and runs to the end of the 48 rows.
    const std::vector<RewardData> slice(config.basicCardRewards.begin() + 32,
                                        config.basicCardRewards.end());
    EXPECT_EQ(generator().GetTierRewards(2), slice);
    EXPECT_EQ(generator().GetTierRewards(0).front().item.nameId, "t0r0");
    EXPECT_EQ(generator().GetTierRewards(1).back().item.nameId, "t1r15");

    // Neither the flag nor the currency may change the outcome, so each combination has to give
    // the same row.
    for (const bool flag : {true, false}) {
        for (const FeaturePlayedResult& result :
             {generator().GetSpinRewardIndex(Currency::LuckySpin, flag),
              generator().GetSpinRewardIndex(Currency::Coin, flag),
              generator().GetLuckySpinRewardIndex(flag)}) {
            EXPECT_FALSE(result.isFTUE);
            // Counted within the slice; in the full table it is row 32 + 5 = 37, whose rewards are
            // expected below.
            EXPECT_EQ(result.rewardIndex, 5);
            EXPECT_EQ(result.rewardList, config.basicCardRewards[37].item.rewards);
        }
    }
}

TEST_F(RewardGeneratorTest, TierWithoutItsSixteenRowsHasNoWheel) {
    UseConfig(ThreeTierConfig(/*rowCount=*/40));  // tier 2 has 8 rows
    auto& record = HoldSave();
    EXPECT_EQ(generator().GetTierRewards(1).size(), 16u);
    // Tier 2 is cut short, tier 3 lies past the end and -1 before the start. 1 << 30 times 16 does
    // not fit in 32 bits, so it checks that the start is worked out in a wider type.
    for (const int tier : {2, 3, -1, 1 << 30}) {
        // Asking for the rows of such a tier gives an empty list, whereas drawing from it throws.
        EXPECT_THAT(generator().GetTierRewards(tier), IsEmpty()) << tier;
        record.tier = tier;
        EXPECT_THROW(generator().GetLuckySpinRewardIndex(true), std::runtime_error) << tier;
    }
}

// --- slots

TEST_F(RewardGeneratorTest, SlotsDrawOnlyForTheSlotsCurrency) {
    Config config;
    config.luckySlotsRewards = {Row("blank", 0, 0, 0), Row("cherry", 40, 100, 100)};
    // A blank can stand in the table without any reward; it has no first value and must not
    // disturb the choice of weights.
    config.luckySlotsRewards[0].item.rewards.clear();
    UseConfig(config);

    for (const Currency other : {Currency::Coin, Currency::LuckySpin, Currency::Voucher}) {
        // A currency that is not for the slots gives no result rather than an exception.
        EXPECT_FALSE(generator().GetSlotsRewardIndex(other, false).has_value());
    }
    for (const bool flag : {true, false}) {
        const auto result = generator().GetSlotsRewardIndex(Currency::LuckySlots, flag);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->isFTUE);
        EXPECT_EQ(result->rewardIndex, 1);
        EXPECT_EQ(result->rewardList, config.luckySlotsRewards[1].item.rewards);
    }
}

// --- nothing to draw from

TEST_F(RewardGeneratorTest, DrawWithoutRowsOrStateIsAnErrorNotAReward) {
    // Before the configuration is loaded.
    EXPECT_THROW(generator().GetBasicRewards(false), std::runtime_error);
    EXPECT_THROW(generator().GetLuckySlotsRewardIndex(), std::runtime_error);
    // Without a configuration even the plain listing throws; an empty list is kept for tiers that
    // lack their rows.
    EXPECT_THROW(generator().GetTierRewards(0), std::runtime_error);

    // Empty tables, and no save object for the wheel or the first-time script.
    Config config;
    config.basicCardRewards_FTUE = {ItemData{"ftue0", {{Currency::Coin, 10}}, false}};
    UseConfig(config);
    // Not asking for the script skips the save, so the empty scratch card table is what fails
    // here.
    EXPECT_THROW(generator().GetBasicRewards(false), std::runtime_error);
    // Here the script has an entry, but the missing save means the played count cannot be read.
    EXPECT_THROW(generator().GetBasicRewards(true), std::runtime_error);
    EXPECT_THROW(generator().GetLuckySlotsRewardIndex(), std::runtime_error);
    // The wheel reads the tier before it looks for a slice, so the missing save stops it first.
    EXPECT_THROW(generator().GetLuckySpinRewardIndex(false), std::runtime_error);
    // Listing the top rows is no draw, so an empty table gives an empty list.
    EXPECT_THAT(generator().GetMaxRewardsForAllTiers(true), IsEmpty());

    HoldSave();
    // With a save at played 0 the scripted entry is paid, although the scratch card table is still
    // empty.
    EXPECT_TRUE(generator().GetBasicRewards(true).isFTUE);
}

// --- the chance table

struct TopRowsCase {
    const char* name;
    // The tier id of each row, in table order.
    std::vector<std::int32_t> tierIds;
    std::vector<std::string> expected;
};

// Row names follow the index, so the expected names are positions. For ids 0, 1, 1, 0 the runs end
// at rows 0, 2 and 3, and tier 0 appears twice.
TEST_F(RewardGeneratorTest, TopRowOfEachTierIsTheLastRowOfItsRun) {
    const std::vector<TopRowsCase> cases = {
        {"three tiers", {0, 0, 0, 1, 1, 2}, {"r2", "r4", "r5"}},
        {"one tier", {0, 0}, {"r1"}},
        {"a tier id that comes back starts a new run", {0, 1, 1, 0}, {"r0", "r2", "r3"}},
        {"table that does not start at tier 0", {1, 1, 2}, {"r1", "r2"}},
    };
    for (const auto& c : cases) {
        Config config;
        for (std::size_t i = 0; i < c.tierIds.size(); ++i) {
            config.basicCardRewards.push_back(Row("r" + std::to_string(i), 10, 0, 0, c.tierIds[i]));
        }
        // Replaces the table of the case before, so no rows carry over.
        UseConfig(config);
        EXPECT_THAT(Names(generator().GetMaxRewardsForAllTiers(false)),
                    ElementsAreArray(c.expected))
            << c.name;
    }
}

TEST_F(RewardGeneratorTest, OnlyACachingCallFillsTheCache) {
    Config config;
    config.basicCardRewards = {Row("a", 10, 0, 0, 0), Row("b", 20, 0, 0, 1)};
    UseConfig(config);

    // The return value is dropped on purpose: the point is that the member stays empty.
    generator().GetMaxRewardsForAllTiers(false);
    EXPECT_THAT(generator().maxRewardsPerTier, IsEmpty());
    const auto top = generator().GetMaxRewardsForAllTiers(true);
    EXPECT_EQ(generator().maxRewardsPerTier, top);
    EXPECT_THAT(Names(top), ElementsAre("a", "b"));
}

TEST_F(RewardGeneratorTest, ChanceTableOrderGroupsCoinsThenVouchersThenTheRest) {
    RewardData empty = Row("nothing", 0, 0, 0);
    empty.item.rewards.clear();
    // Groups are mixed in the input, and coin100 and coin100b tie so that the order of equal
    // values shows.
    const std::vector<RewardData> rows = {
        Row("coin500", 500, 0, 0),
        Row("voucher5", 5, 0, 0, 0, Currency::Voucher),
        Row("voucher2", 2, 0, 0, 0, Currency::Voucher),
        Row("coin100", 100, 0, 0),
        Row("dollar1", 1, 0, 0, 0, Currency::Dollar),
        Row("coin100b", 100, 0, 0),
        empty,
        Row("key3", 3, 0, 0, 0, Currency::SuitcaseKey),
    };
    EXPECT_THAT(Names(RewardGenerator::SortRewardData(rows, SortingType::Ascending)),
                ElementsAre("coin100", "coin100b", "coin500", "voucher2", "voucher5", "dollar1",
                            "nothing", "key3"));
    // Each sorted group is reversed as a whole, so the tied coins swap places. The last group is
    // never sorted and reads the same in both directions.
    EXPECT_THAT(Names(RewardGenerator::SortRewardData(rows, SortingType::Descending)),
                ElementsAre("coin500", "coin100b", "coin100", "voucher5", "voucher2", "dollar1",
                            "nothing", "key3"));
}

}  // namespace
}  // namespace pw
