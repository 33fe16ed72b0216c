/*
 * Checks the slots jackpot, the minigame symbol and the random draw behind the jackpot. The
 * manager tests load a save, set the jackpot directly in the saved record, call the manager and
 * read the result back, which also shows that both work on the same record. Random results are
 * drawn thousands of times and compared with exact bounds.
 */
#include "persistence/lucky_slots_save_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "persistence/feature_save_fixture.h"

namespace pw {
namespace {

class LuckySlotsSaveManagerTest : public testing::FeatureSaveFixture {
  protected:
    LuckySlotsSaveManager& Manager() { return *LuckySlotsSaveManager::instance(); }
};

TEST_F(LuckySlotsSaveManagerTest, ARandomRaiseAddsAMultipleOf500From10000To89500) {
    LoadAll();
    std::set<int> raises;
    for (int i = 0; i < 4000; ++i) {
        // Set back each time, so every raise is measured from the same base and the jackpot stays
        // far from the top.
        Saved().luckySlots.jackpot = 1'000'000;
        Manager().IncreaseJackpotRandomly();
        raises.insert(Manager().GetJackpot() - 1'000'000);
    }
    for (int raise : raises) {
        ASSERT_EQ(raise % 500, 0) << raise;
    }
    // Draws run from 10,000 to 89,999 and are rounded down to a multiple of 500, so the highest is
    // 89,500. That makes (89,500 - 10,000) / 500 + 1 = 160 values, each drawn about 25 times in
    // 4000 turns.
    EXPECT_EQ(*raises.begin(), 10'000);
    EXPECT_EQ(*raises.rbegin(), 89'500);
    EXPECT_EQ(raises.size(), 160u) << "every multiple of 500 in the range can come up";
}

TEST_F(LuckySlotsSaveManagerTest, AJackpotThatPassesTheTopStartsAgainLower) {
    LoadAll();
    for (int i = 0; i < 2000; ++i) {
        // Even the smallest raise takes it to 30,000,000.
        Saved().luckySlots.jackpot = 29'990'000;
        Manager().IncreaseJackpotRandomly();
        const int jackpot = Manager().GetJackpot();
        // The new start is drawn from 1,000,000 up to but not including 10,000,000, so after
        // rounding the highest is 9,999,500.
        ASSERT_GE(jackpot, 1'000'000);
        ASSERT_LE(jackpot, 9'999'500);
        ASSERT_EQ(jackpot % 500, 0);
    }
    for (int i = 0; i < 2000; ++i) {
        // Even the largest raise stays at 29,999,499.
        Saved().luckySlots.jackpot = 29'909'999;
        Manager().IncreaseJackpotRandomly();
        // 29,909,999 plus the smallest raise of 10,000 gives the lower bound, and plus 89,500 the
        // upper; both are below 30,000,000, so no restart happens.
        ASSERT_GE(Manager().GetJackpot(), 29'919'999);
        ASSERT_LE(Manager().GetJackpot(), 29'999'499);
    }
}

TEST_F(LuckySlotsSaveManagerTest, UpdateJackpotAddsAndNeverWrapsAround) {
    LoadAll();
    Saved().luckySlots.jackpot = 500;
    Manager().UpdateJackpot(50);
    EXPECT_EQ(Manager().GetJackpot(), 550);
    Manager().UpdateJackpot(-600);
    // 550 - 600 = -50: the sum has no floor at zero.
    EXPECT_EQ(Manager().GetJackpot(), -50);

    Saved().luckySlots.jackpot = std::numeric_limits<std::int32_t>::max() - 10;
    // Only 10 is left below the 32-bit maximum, so adding 100 stops there. The restart at the top
    // belongs to the random raise and does not apply here.
    Manager().UpdateJackpot(100);
    EXPECT_EQ(Manager().GetJackpot(), std::numeric_limits<std::int32_t>::max());
}

TEST_F(LuckySlotsSaveManagerTest, MinigameSymbol) {
    LoadAll();
    EXPECT_EQ(Manager().GetMinigameSymbol(), SymbolType::None);
    Manager().SetMinigameSymbol(SymbolType::Bell);
    EXPECT_EQ(Manager().GetMinigameSymbol(), SymbolType::Bell);
    EXPECT_EQ(Saved().luckySlots.miniGameSymbol, SymbolType::Bell);
}

// Records of players from before the slots set-up ran have its defaults but may already hold a
// running jackpot and spins.
TEST_F(LuckySlotsSaveManagerTest, SettingUpAnOldRecordKeepsItsRunningJackpot) {
    SaveObject save = SaveObject::CreateNew();
    save.luckySlots.jackpot = 45'500;
    save.luckySlots.played = 12;
    LoadAll(save);
    EXPECT_TRUE(Saved().luckySlots.discovered);
    // Setting up draws a starting jackpot only when the stored one is zero or less, so 45,500
    // stays.
    EXPECT_EQ(Manager().GetJackpot(), 45'500);
    EXPECT_EQ(Manager().GetPlayed(), 12);
    EXPECT_EQ(Manager().GetRewardCountList().size(), 3u);
}

struct RandomCase {
    std::string name;
    std::int32_t min, max, step;
    std::int32_t lowest, highest;  // of the values drawn
};

class GetRandomValueTest : public testing::FeatureSaveFixture,
                           public ::testing::WithParamInterface<RandomCase> {};

TEST_P(GetRandomValueTest, UniformBelowMaxRoundedTowardZero) {
    const RandomCase& c = GetParam();
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t v = CommonSaveController::GetRandomValue(c.min, c.max, c.step);
        // A step of 0 means no rounding, and the remainder by 0 would be undefined.
        if (c.step > 0) {
            ASSERT_EQ(v % c.step, 0) << v;
        }
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(highest, c.highest);
}

// Rounding comes after the draw and can leave the range: 1700 with a step of 500 gives 1500, which
// is below the minimum.
INSTANTIATE_TEST_SUITE_P(
    Ranges, GetRandomValueTest,
    ::testing::Values(RandomCase{"MaxExcluded", 0, 1000, 500, 0, 500},
                      RandomCase{"UnitStep", 7, 10, 1, 7, 9},
                      // -999 rounds to -500, not down to -1000.
                      RandomCase{"NegativeTowardZero", -999, -998, 500, -500, -500},
                      RandomCase{"EmptyRangeGivesMin", 1700, 1700, 500, 1500, 1500},
                      RandomCase{"NoStepNoRounding", 3, 4, 0, 3, 3}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pw
