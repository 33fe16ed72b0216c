// The shipped tables as the game itself loads them: the loading service on the headless host,
// reading Data/ from the resource root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "economy/csv_loader.h"
#include "economy/csv_loading_manager.h"
#include "host/log.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

using ::testing::Each;
using ::testing::Gt;
using ::testing::SizeIs;

constexpr std::array<std::int32_t, 4> kPayoutOptions = {10000, 20000, 50000, 100000};

// Sums as the reward generator adds weights: in single precision, in row order.
float RunningSum(const std::vector<RewardData>& rows, std::size_t first, std::size_t count,
                 bool poor) {
    float sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        sum += poor ? rows[i].chanceB : rows[i].chance;
    }
    return sum;
}

class ShippedTablesTest : public testing::HostFixture {
  protected:
    void SetUp() override {
        CSVLoader::ClearCache();
        HostFixture::SetUp();
        CsvLoadingManager::SpawnInstance();
        manager_ = CsvLoadingManager::instance();
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(host().RunUntil([&] { return manager_->loadingFinished; }, 10));
    }
    void TearDown() override {
        HostFixture::TearDown();
        CSVLoader::ClearCache();
    }
    const Config& config() const { return manager_->config; }

    CsvLoadingManager* manager_ = nullptr;
};

TEST_F(ShippedTablesTest, LoadWithoutErrors) {
    EXPECT_FALSE(Log::Contains(LogLevel::Error, ""));
    EXPECT_THAT(CSVLoader::loadedCsv, SizeIs(10));
}

// Every cell of every tier's wheel can come up, under both weight sets, and a draw of exactly
// 100 still lands on the tier's last row rather than falling back to its first.
TEST_F(ShippedTablesTest, EveryTierHasAFullWheelWhoseWeightsReachExactly100) {
    const auto& tiers = config().cardTiers;
    const auto& rows = config().basicCardRewards;
    ASSERT_GE(tiers.size(), 10u);
    ASSERT_EQ(rows.size(), tiers.size() * 16);
    for (std::size_t t = 0; t < tiers.size(); ++t) {
        SCOPED_TRACE("tier " + std::to_string(t));
        EXPECT_EQ(tiers[t].index, static_cast<std::int32_t>(t));
        EXPECT_EQ(RunningSum(rows, t * 16, 16, false), 100.0f);
        EXPECT_EQ(RunningSum(rows, t * 16, 16, true), 100.0f);
        for (std::size_t i = t * 16; i < t * 16 + 16; ++i) {
            EXPECT_EQ(rows[i].tierId, static_cast<std::int32_t>(t));
            EXPECT_GT(rows[i].chance, 0);
            EXPECT_GT(rows[i].chanceB, 0);
            // Wheel rewards go through the inventory: coins only, never vouchers.
            ASSERT_THAT(rows[i].item.rewards, SizeIs(1));
            EXPECT_EQ(rows[i].item.rewards[0].currency, Currency::Coin);
        }
    }
}

TEST_F(ShippedTablesTest, EveryTierOffersAPayoutOptionAndLevelsCostMore) {
    const auto& tiers = config().cardTiers;
    for (std::size_t t = 0; t < tiers.size(); ++t) {
        SCOPED_TRACE("tier " + std::to_string(t));
        EXPECT_TRUE(std::any_of(kPayoutOptions.begin(), kPayoutOptions.end(), [&](auto units) {
            return tiers[t].minUnits <= units && units <= tiers[t].maxUnits;
        }));
        // The advertised top prize is the most a card of the tier can pay.
        EXPECT_EQ(tiers[t].fakeMaxPrize, tiers[t].maxUnits / 10000.0);
        if (t > 0) {
            EXPECT_GT(tiers[t].coinsNeeded, tiers[t - 1].coinsNeeded);
        }
    }
    EXPECT_EQ(config().maxPrizeUnits, 100000);
}

TEST_F(ShippedTablesTest, SlotsWeightsReachExactly100AndEverySymbolComesUp) {
    const auto& rows = config().luckySlotsRewards;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(RunningSum(rows, 0, rows.size(), false), 100.0f);
    EXPECT_EQ(RunningSum(rows, 0, rows.size(), true), 100.0f);
    // A losing spin stops the three reels among the first three cells: they are all blanks.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(rows[i].item.rewards.empty());
        EXPECT_EQ(rows[i].symbol, SymbolType::None);
    }
    for (int s = 1; s < static_cast<int>(SymbolType::EndSlotSymbols); ++s) {
        SCOPED_TRACE("symbol " + std::to_string(s));
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const RewardData& r) {
            return r.symbol == static_cast<SymbolType>(s) && r.chance > 0 && r.chanceB > 0;
        }));
    }
    EXPECT_EQ(config().luckySlots, (SpinParams{1, 28800, 600}));
    // The minigame prize is credited through the inventory, which holds no vouchers.
    for (const auto& reward : config().general.slotsMinigamePrize.rewards) {
        EXPECT_NE(reward.currency, Currency::Voucher);
    }
}

TEST_F(ShippedTablesTest, CadenceAndOnboardingRewardsAreThere) {
    EXPECT_THAT(config().luckyCardCadence, SizeIs(Gt(1u)));
    EXPECT_THAT(config().luckyCardCadence_FTUE, SizeIs(Gt(1u)));
    EXPECT_THAT(manager_->AdJoePermissionRewards, SizeIs(3));
    EXPECT_THAT(config().basicCardRewards_FTUE,
                Each(::testing::Field(&ItemData::rewards, SizeIs(1))));
}

}  // namespace
}  // namespace pw
