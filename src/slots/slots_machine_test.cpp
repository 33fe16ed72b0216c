/*
 * Runs whole spins of the lucky slots and checks what the player ends up with: the cells on the
 * pay line, currency counts, saved state, messages and popups. A slots test calls Start() with a
 * reward table and starting counts, in most cases spins with SpinAndWait(), then compares the
 * results; a refused spin calls Spin() directly, as there is nothing to wait for. Expected amounts
 * follow from the row passed to SlotsConfig(): row 0 pays 10 coins, row 4 pays 50.
 */
#include "slots/slots_machine.h"

#include <gtest/gtest.h>

#include <set>

#include "core/core_fixture.h"
#include "slots/slots_fixture.h"
#include "slots/symbol_map.h"
#include "testing/service_fakes.h"

namespace pw::testing {
namespace {

// SlotsFixture already brings the gtest fixture base, so only the parameter interface is added;
// TestWithParam would bring in a second one. The parameter is the table row to be drawn.
class SlotsLandingTest : public SlotsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SlotsLandingTest, EveryReelStopsWithTheDrawnRowOnThePayLine) {
    const int row = GetParam();
    Start(SlotsConfig(row));
    // The config fixes the row, so the reels must land on it whatever the random sequence; three
    // seeds vary that sequence.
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
        // Two reels may still match, as in {2, 2, 5}; just three alike would read as a win.
        EXPECT_FALSE(targets[0] == targets[1] && targets[1] == targets[2]);
        seen.insert(targets.begin(), targets.end());
        EXPECT_EQ(OpenVictory(), nullptr);
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(Count(Currency::Coin), 0);
}

// Losing rows first, as in the shipped table: `losing` rows without rewards showing
// `losingSymbol`, then winning rows with a symbol each, never drawn.
Config LosingRowsFirst(int losing, SymbolType losingSymbol) {
    Config config = SlotsConfig(-1);
    for (int i = 0; i < static_cast<int>(config.luckySlotsRewards.size()); ++i) {
        RewardData& row = config.luckySlotsRewards[static_cast<std::size_t>(i)];
        // Both chances get the same value, so a winning row has chance 0 whichever of the two is
        // used.
        row.chance = row.chanceB = i < losing ? 1.0f : 0.0f;
        if (i < losing) {
            row.item.rewards.clear();
            row.symbol = losingSymbol;
        } else {
            // Gives symbols 1 to 10 and then wraps: with 3 losing rows, row 3 gets 1 and row 9
            // gets 7.
            row.symbol = static_cast<SymbolType>(1 + (i - losing) % 10);
        }
    }
    return config;
}

TEST_F(SlotsFixture, LosingSpinsStopOnTheBlankCellsAndCollectNothing) {
    // Cherry, the minigame's target, shows on the first winning row, just past the blanks.
    Start(LosingRowsFirst(3, SymbolType::None), 60, 0, SymbolType::Cherry);
    // One set per reel, as pooling the reels would hide one that kept to a single cell. With even
    // draws, a reel misses a given one of the three cells in all 40 spins with a chance of
    // (2/3)^40, about 1 in 11 million.
    std::vector<std::set<std::int32_t>> seen(3);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
        const auto targets = Machine().lastTargets();
        ASSERT_EQ(targets.size(), 3u);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_GE(targets[r], 0);
            EXPECT_LT(targets[r], 3);  // among the first reel-count cells
            seen[r].insert(targets[r]);
        }
        for (SlotsCell* cell : Machine().CellsOnPayLine()) {
            EXPECT_EQ(cell->GetSymbol(), SymbolType::None);
        }
        // Cell 2 lies right beside the Cherry on row 3, so a nonzero count would point to a cell
        // off the pay line being counted.
        EXPECT_EQ(Machine().lastCollected(), 0);
        EXPECT_EQ(OpenVictory(), nullptr);
    }
    // Every reel draws its own target: each one stops on every blank cell now and then.
    for (const auto& cells : seen) {
        EXPECT_EQ(cells.size(), 3u);
    }
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 0);
    EXPECT_EQ(Count(Currency::Coin), 0);
}

TEST_F(SlotsFixture, ALosingLineOfOneRealSymbolIsBrokenOnABlankCell) {
    // The losing rows all show Cherry; the strip's only blank cell is row 9.
    Config config = LosingRowsFirst(3, SymbolType::Cherry);
    // Row 9 has chance 0, so it is not drawn as a result and appears on the line just as a
    // replacement. LosingRowsFirst() had given it symbol 7.
    config.luckySlotsRewards[9].symbol = SymbolType::None;
    // With Bell as the target, the Cherries left on the first two reels collect nothing.
    Start(std::move(config), 60, 0, SymbolType::Bell);
    int broken = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
        const auto line = Machine().CellsOnPayLine();
        ASSERT_EQ(line.size(), 3u);
        EXPECT_FALSE(line[0]->GetSymbol() == SymbolType::Cherry &&
                     line[1]->GetSymbol() == SymbolType::Cherry &&
                     line[2]->GetSymbol() == SymbolType::Cherry);
        // Index 9 on the third reel means the line was broken there; the first two reels must keep
        // their Cherries.
        if (line[2]->GetIndex() == 9) {
            ++broken;
            EXPECT_EQ(line[0]->GetSymbol(), SymbolType::Cherry);
            EXPECT_EQ(line[1]->GetSymbol(), SymbolType::Cherry);
        }
        EXPECT_EQ(Machine().lastCollected(), 0);
    }
    EXPECT_EQ(broken, 40);  // the losing rows always line up Cherries until the last reel moves
}

TEST_F(SlotsFixture, ZeroAmountsAreCreditedAndShownButDoNotLineUp) {
    // The reward list has an entry but its amount is 0, so the two signs of a win part: the popup
    // is expected, three equal reels are not.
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
    // Spin() is called without waiting, so two frames give a wrongly accepted spin the time to
    // show up.
    host().RunFrames(2);
    EXPECT_FALSE(Machine().spinning());
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"You don't have enough spins.\nCome back later!"});
    host().RunFor(601);
    // The count goes from 0 back to the full 3, and the button shows spins again in place of the
    // countdown.
    EXPECT_EQ(Count(Currency::LuckySlots), 3);
    EXPECT_EQ(screen_.spinButtonText->text, "3/3 <sprite index=2>");
}

TEST_F(SlotsFixture, CoinsPayWhenTheyLastAndAreRefusedOtherwise) {
    Start(SlotsConfig(0), 0, 150);
    ASSERT_TRUE(SpinAndWait(SpinMode::needCoins));
    // 150 held, less the price of 100, plus the 10 that row 0 pays: 60, which no longer covers a
    // second spin.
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
    testing::RecordingTracking tracking;
    Start(SlotsConfig(5));
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    using Transfers = std::vector<std::pair<std::int32_t, VaultTransferType>>;
    EXPECT_EQ(tracking.vaultTransfers, (Transfers{{2, VaultTransferType::FromSlots}}));
    EXPECT_EQ(Count(Currency::Coin), 60);
}

TEST_F(SlotsFixture, MinigameItemsStopAtTheMaximum) {
    // Row 0 shows Cherry, the target, on all three reels; one item is missing.
    Start(SlotsConfig(0), 3, 0, SymbolType::Cherry, 7);
    ASSERT_TRUE(screen_.minigame->ready());
    EXPECT_FLOAT_EQ(screen_.minigame->progressBar->fillAmount, 7.0f / 8);
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    // Three matching reels would bring 7 + 3 = 10 items; the count stops at 8, so lastCollected()
    // is 1 and not 3.
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 8);
    EXPECT_EQ(Machine().lastCollected(), 1);
    // The bar follows the spin and shows that it can be claimed.
    EXPECT_FLOAT_EQ(screen_.minigame->progressBar->fillAmount, 1.0f);
    EXPECT_TRUE(screen_.minigame->progressHighlight.lock()->activeSelf());
}

TEST_F(SlotsFixture, TheButtonsShowTheSpinsLeftAndTheCoinPrice) {
    Start(SlotsConfig(0), 2);
    EXPECT_EQ(screen_.spinButtonText->text, "Spin 2/3 <sprite index=2>");
    EXPECT_EQ(Machine().secondButtonText->text,
              "Spin <sprite index=" + std::to_string(SpriteIndex(Currency::Coin)) + "> 100");
    EXPECT_TRUE(Machine().buttonsOn());
}

TEST_F(SlotsFixture, ABackendTransferAnnouncesTheVouchersItself) {
    // Declared before `server`, whose callback holds references to both counters and so must go
    // first.
    int transfers = 0;
    int announced = 0;
    testing::FakeWallet server;
    server.transfer = [&](std::int32_t amount, std::function<void(bool)> done,
                          VaultTransferType type) {
        EXPECT_EQ(amount, 2);
        EXPECT_EQ(type, VaultTransferType::FromSlots);
        ++transfers;
        // Reports failure, which leads to the warning checked at the end; even then the machine
        // must not announce the vouchers itself.
        done(false);
    };
    testing::RecordingTracking tracking;  // the backend client reports its own transfers
    Start(SlotsConfig(5));
    struct Counter : Component {
        int* n = nullptr;
        void On(const CurrencyValue& v) {
            if (v.currency == Currency::Voucher) {
                ++*n;
            }
        }
    };
    Counter& counter = loop().CreateObject("Counter").AddComponent<Counter>();
    counter.n = &announced;
    GlobalCallbacks::CurrencyChangedDlg.Register(&counter, &Counter::On);
    ASSERT_TRUE(SpinAndWait(SpinMode::needOnlyCurrency));
    // `counter` belongs to the loop and points at a local of this test, so it must stop receiving
    // changes before the test returns.
    GlobalCallbacks::CurrencyChangedDlg.Unregister(&counter, &Counter::On);
    EXPECT_EQ(transfers, 1);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(tracking.vaultTransfers.empty());
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "could not be moved to the wallet"));
}

class SymbolMapTest : public CoreFixture {};

TEST_F(SymbolMapTest, TheFirstPictureOfASymbolWins) {
    HostObject& object = loop().CreateObject("SymbolMap");
    // Kept inactive until the pairs are filled in, so the map is enabled with its list complete.
    object.SetActive(false);
    SymbolMap& map = object.AddComponent<SymbolMap>();
    map.spritePairs = {{SymbolType::Bell, "bell_a"}, {SymbolType::Bell, "bell_b"}};
    object.SetActive(true);
    ASSERT_EQ(SymbolMap::instance(), &map);
    EXPECT_EQ(map.GetSprite(SymbolType::Bell), "bell_a");
    EXPECT_EQ(map.GetSprite(SymbolType::Cherry), "");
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
    // 5 of 8 items: OnButtonPress() hides the hint first and returns before it pays or spends
    // anything.
    Start(SlotsConfig(0), 3, 0, SymbolType::Bell, 5);
    screen_.minigame->OnButtonPress();
    EXPECT_EQ(Count(Currency::SlotsMinigameItem), 5);
    EXPECT_EQ(Count(Currency::Coin), 0);
    EXPECT_FALSE(screen_.minigame->indicatorScale.lock()->activeSelf());
}

}  // namespace
}  // namespace pw::testing
