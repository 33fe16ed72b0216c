#include <gtest/gtest.h>

#include <set>

#include "cards/cards_screen.h"
#include "cards/reward_generator.h"
#include "core/timer_utility.h"
#include "persistence/feature_save_fixture.h"
#include "slots/slots_screen.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/victory_popup_behaviour.h"

namespace pw::testing {
namespace {

// Ten rows, one symbol each (Cherry .. Orange); row i pays 10 i + 10 coins, row 5 a voucher
// too. `forced` makes that row the only one drawn.
Config SlotsConfig(int forced, std::vector<CurrencyValue> forcedRewards = {},
                   bool replace = false) {
    Config config;
    config.general.maxAvailableCards = 20;
    config.general.freeSlots = 3;
    config.general.maxSlotsMinigameItems = 8;
    config.general.slotsMinigamePrize.rewards = {{Currency::Coin, 500}};
    config.luckySlots = {1, 600, 100};
    config.luckySlotsRewards.clear();
    for (int i = 0; i < 10; ++i) {
        RewardData row;
        row.item.rewards = {{Currency::Coin, 10.0 * i + 10}};
        if (i == 5) {
            row.item.rewards.emplace_back(Currency::Voucher, 2);
        }
        if (replace && i == forced) {
            row.item.rewards = forcedRewards;
        }
        row.symbol = static_cast<SymbolType>(i + 1);
        row.chance = row.chanceB = i == forced ? 100.0f : 0.0f;
        config.luckySlotsRewards.push_back(row);
    }
    return config;
}

class SlotsFixture : public FeatureSaveFixture {
  protected:
    void Start(Config config, std::int32_t spins = 3, std::int32_t coins = 0,
               SymbolType target = SymbolType::Cherry, std::int32_t items = 0) {
        SaveObject save = SaveObject::CreateNew();
        save.luckySlots.miniGameSymbol = target;
        save.luckySlots.generalReset = TimerUtility::CurrentTime().Ticks();
        LoadAll(std::move(save), std::move(config));
        InventoryManager::instance()->SetCount(Currency::LuckySlots, spins);
        InventoryManager::instance()->SetCount(Currency::Coin, coins);
        InventoryManager::instance()->SetCount(Currency::SlotsMinigameItem, items);
        loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        HostObject& canvas = loop().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        HostObject& factoryObject = loop().CreateObject("PopupFactory", &canvas);
        factoryObject.SetActive(false);
        auto victories = BuildVictoryPopups(factoryObject);
        factory_ = &factoryObject.AddComponent<PopupFactory>();
        factory_->allVictoryRefs = victories;
        factoryObject.SetActive(true);
        HostObject& panel = loop().CreateObject("SlotsPanel", &canvas);
        screen_ = BuildSlotsScreen(loop(), panel);
        host().RunFor(1.0);
    }
    LuckySlotsMachine& Machine() { return *screen_.machine; }
    bool SpinAndWait(SpinMode mode) {
        Machine().Spin(static_cast<int>(mode));
        return host().RunUntil([&] { return !Machine().spinning(); }, 30.0);
    }
    VictoryPopupBehaviour* OpenVictory() const {
        for (BasePopup* popup : factory_->activePopups()) {
            if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(popup)) {
                return v;
            }
        }
        return nullptr;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (BasePopup* popup : factory_->activePopups()) {
            if (auto* s = dynamic_cast<SimplePopupBehaviour*>(popup)) {
                out.push_back(s->description ? s->description->text : "");
            }
        }
        return out;
    }
    PopupFactory* factory_ = nullptr;
    SlotsScreen screen_;
};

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
