#include "slots/slots_machine.h"

#include <gtest/gtest.h>

#include <set>

#include "slots/slots_fixture.h"

namespace pw::testing {
namespace {

class SlotsLandingTest : public SlotsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SlotsLandingTest, EveryReelStopsWithTheDrawnRowOnThePayLine) {
    const int row = GetParam();
    Start(SlotsConfig(row));
    for (std::uint64_t seed : {1u, 7u, 42u}) {
        loop().random().Seed(seed);
        InventoryManager::instance()->SetCount(Currency::LuckySlots, 3);
        ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
        for (SlotsCell* cell : Machine().CellsOnPayLine()) {
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetIndex(), row) << "seed " << seed;
            EXPECT_NEAR(cell->positionY, 0, 0.5f);
        }
        EXPECT_EQ(Machine().lastTargets(), std::vector<std::int32_t>(3, row));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlotsLandingTest, ::testing::Values(0, 4, 9));

TEST_F(SlotsFixture, AWinPaysShowsTheVictoryPopupAndRaisesTheJackpot) {
    Start(SlotsConfig(4));
    const std::int32_t jackpot = Saved().luckySlots.jackpot;
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    EXPECT_EQ(Count(Currency::Coin), 50);
    EXPECT_EQ(Count(Currency::LuckySlots), 2);
    EXPECT_EQ(Saved().luckySlots.jackpot, jackpot + 100);
    host().RunFor(1);
    EXPECT_EQ(screen_.jackpotLabel->text, std::to_string(jackpot + 100));
    VictoryPopupBehaviour* victory = OpenVictory();
    ASSERT_NE(victory, nullptr);
    EXPECT_EQ(Saved().luckySlots.played, 1);
}

TEST_F(SlotsFixture, AnEmptyRewardSpinsRandomReelsThatNeverLineUp) {
    Start(SlotsConfig(2, {}, true), 100);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
        const auto targets = Machine().lastTargets();
        ASSERT_EQ(targets.size(), 3u);
        EXPECT_FALSE(targets[0] == targets[1] && targets[1] == targets[2]);
        seen.insert(targets.begin(), targets.end());
        EXPECT_EQ(OpenVictory(), nullptr);
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(Count(Currency::Coin), 0);
}

TEST_F(SlotsFixture, ZeroAmountsAreCreditedAndShownButDoNotLineUp) {
    Start(SlotsConfig(1, {{Currency::Coin, 0}}, true));
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    const auto t = Machine().lastTargets();
    EXPECT_FALSE(t[0] == t[1] && t[1] == t[2]);
    EXPECT_NE(OpenVictory(), nullptr);
}

TEST_F(SlotsFixture, TheLastSpinStartsTheRefillCountdownWhichRefills) {
    Start(SlotsConfig(0), 1);
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    EXPECT_EQ(Count(Currency::LuckySlots), 0);
    EXPECT_GT(Saved().luckySlots.refresh, TimerUtility::CurrentTime().Ticks());
    // Refused with no spins left.
    Machine().Spin(static_cast<int>(SpinMode::needOnlyCurrency));
    host().RunFrames(2);
    EXPECT_FALSE(Machine().spinning());
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"You don't have enough spins.\nCome back later!"});
    host().RunFor(601);
    EXPECT_EQ(Count(Currency::LuckySlots), 3);
    EXPECT_EQ(screen_.spinButtonText->text, "3/3 <sprite index=2>");
}

TEST_F(SlotsFixture, CoinsPayWhenTheyLastAndAreRefusedOtherwise) {
    Start(SlotsConfig(0), 0, 150);
    ASSERT_TRUE(SpinAndWait(SpinMode::needCoins));
    EXPECT_EQ(Count(Currency::Coin), 150 - 100 + 10);
    Machine().Spin(static_cast<int>(SpinMode::needCoins));
    host().RunFrames(2);
    EXPECT_FALSE(Machine().spinning());
    EXPECT_EQ(Count(Currency::Coin), 60);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0],
              "You don't have enough <sprite index=" + std::to_string(SpriteIndex(Currency::Coin)) +
                  ">.\nCome back later!");
}

TEST_F(SlotsFixture, AVoucherWinIsAnnouncedAndTrackedWhenNoBackendTakesIt) {
    int tracked = 0;
    GameHooks::trackVaultToWalletTransfers = [&](std::int32_t amount, VaultTransferType type) {
        EXPECT_EQ(amount, 2);
        EXPECT_EQ(type, VaultTransferType::FromSlots);
        ++tracked;
    };
    Start(SlotsConfig(5));
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    EXPECT_EQ(tracked, 1);
    EXPECT_EQ(Count(Currency::Coin), 60);
}

TEST_F(SlotsFixture, MinigameItemsStopAtTheMaximum) {
    // Row 0 shows Cherry, the target, on all three reels; one item is missing.
    Start(SlotsConfig(0), 3, 0, SymbolType::Cherry, 7);
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 8);
    EXPECT_EQ(Machine().lastCollected(), 1);
}

TEST_F(SlotsFixture, AFullMinigameIsClaimedForItsPrizeAndANewTarget) {
    Start(SlotsConfig(0), 3, 0, SymbolType::Bell, 8);
    SlotsMinigameProgress& progress = *screen_.minigame;
    ASSERT_TRUE(progress.ready());
    EXPECT_FLOAT_EQ(progress.progressBar->fillAmount, 1.0f);
    progress.OnButtonPress();
    EXPECT_EQ(Count(Currency::Coin), 500);
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 0);
    EXPECT_FLOAT_EQ(progress.progressBar->fillAmount, 0.0f);
    const SymbolType next = Saved().luckySlots.miniGameSymbol;
    EXPECT_GE(static_cast<int>(next), static_cast<int>(SymbolType::Cherry));
    EXPECT_LE(static_cast<int>(next), static_cast<int>(SymbolType::Orange));
    EXPECT_NE(OpenVictory(), nullptr);
}

TEST_F(SlotsFixture, ClaimingBelowTheMaximumOnlyStopsTheHint) {
    Start(SlotsConfig(0), 3, 0, SymbolType::Bell, 5);
    screen_.minigame->OnButtonPress();
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 5);
    EXPECT_EQ(Count(Currency::Coin), 0);
    EXPECT_FALSE(screen_.minigame->indicatorScale.lock()->activeSelf());
}

}  // namespace
}  // namespace pw::testing
