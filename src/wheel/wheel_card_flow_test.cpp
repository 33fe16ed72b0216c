// The wheel with the real card flow: the container spends the card and opens the victory
// popup, which confirms itself during auto-spin and hands back to the wheel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cards/cards_fixture.h"
#include "cards/reward_generator.h"
#include "persistence/inventory_manager.h"
#include "ui/sound_manager.h"
#include "wheel/wheel_screen.h"
#include "wheel/wheel_test_fixture.h"

namespace pw {
namespace {

// Puts a real wheel screen on top of the card fixture. A test calls StartWheel once, drives the
// spin button through the host's pointer, lets game time run, and then reads the save, the coin
// balance and the event counts.
class WheelCardFlowTest : public testing::CardsFixture {
  protected:
    void SetUp() override {
        CardsFixture::SetUp();
        // Both flags are static, so they outlive the wheel of a single test. Clearing them before
        // and after keeps a test that ended in mid-spin from passing its state on to the next one.
        SpinningWheel::isWheelSpinning = false;
        SpinningWheel::SetIsAutoSpin(false);
    }
    void TearDown() override {
        CardsFixture::TearDown();
        SpinningWheel::isWheelSpinning = false;
        SpinningWheel::SetIsAutoSpin(false);
    }

    // Three tiers of wheel rewards; no level-up in reach and no super win unless asked for.
    static Config FlowConfig(std::int32_t cards, std::int32_t coinsForTier1 = 1'000'000) {
        Config config = CardsConfig();
        // Only the reward rows are borrowed from the wheel's table. In tier 0, row i pays 10 i +
        // 10 coins, so row 0 pays 10 and row 3 pays 40 plus one voucher.
        config.basicCardRewards = testing::WheelConfig(3).basicCardRewards;
        config.general.maxAvailableCards = cards;
        // With the default the tiers need 1,000,000 and 2,000,000 coins, far beyond what the few
        // small wins of a test add up to.
        config.cardTiers[1].coinsNeeded = coinsForTier1;
        config.cardTiers[2].coinsNeeded = 2 * coinsForTier1;
        config.luckyCardCadence.clear();
        return config;
    }

    void StartWheel(std::int32_t cards, Config config) {
        StartCards([cards](SaveObject& save) { save.basic.available = cards; }, std::move(config));
        loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        const std::filesystem::path overrides = dir_->path() / "NoSoundOverrides";
        std::filesystem::create_directories(overrides);
        loop()
            .CreateObject("SoundManager")
            .AddComponent<SoundManager>(SoundsData::Default(),
                                        "file://" + overrides.string() + "/");
        HostObject& panel = loop().CreateObject("WheelPanel", loop().Find("Canvas"));
        wheel_ = BuildWheelScreen(loop(), panel);
        factory_->gameObject().SetAsLastSibling();
        // The wheel draws its reward ahead of the press. The tests start from that state, so the
        // drawn reward is asserted here rather than assumed.
        host().RunFor(2);
        ASSERT_TRUE(wheel_.wheel->hasDrawnReward());
    }
    // Keeps the button down for 2.1 seconds of game time, long enough for the wheel to switch to
    // auto-spin, and then gives it one frame to see the release.
    void HoldForAutoSpin() {
        HostObject& button = wheel_.spinButton->gameObject();
        host().PointerDown(button);
        host().RunFor(2.1);
        host().PointerUp(button);
        host().RunFrames(1);
    }
    double Coins() { return InventoryManager::instance()->GetAmount(Currency::Coin); }

    WheelScreen wheel_;
};

TEST_F(WheelCardFlowTest, AutoSpinPlaysEveryCardThenTheWheelGivesWayToTheCountdown) {
    StartWheel(3, FlowConfig(20));
    HoldForAutoSpin();
    ASSERT_TRUE(SpinningWheel::IsAutoSpin());
    // The wheel object going inactive marks the end of the run. The 120 seconds are a limit for
    // three spins with their popups, not a fixed wait.
    ASSERT_TRUE(host().RunUntil([&] { return !wheel_.wheel->gameObject().activeSelf(); }, 120));
    EXPECT_EQ(Basic().available, 0);
    EXPECT_EQ(Basic().played, 3);
    EXPECT_EQ(Saved().luckySpin.played, 3);
    EXPECT_EQ(events_.outOfCards, 1);
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_GT(Coins(), 0);
    // The victory popups confirmed themselves; none is left open.
    host().RunFor(3);
    EXPECT_EQ(OpenVictory(), nullptr);
}

TEST_F(WheelCardFlowTest, TheCoinsCreditedAreTheRewardsTheWheelLandedOn) {
    StartWheel(5, FlowConfig(20));
    // Copied before the press, so the comparison below does not depend on what the wheel holds
    // after the spin.
    const FeaturePlayedResult drawn = wheel_.wheel->playResult;
    const double before = Coins();
    host().PointerDown(wheel_.spinButton->gameObject());
    // One frame between down and up makes this a tap, which spins once and leaves auto-spin off.
    host().RunFrames(1);
    host().PointerUp(wheel_.spinButton->gameObject());
    host().RunFrames(1);
    ASSERT_TRUE(host().RunUntil([&] { return OpenVictory() != nullptr; }, 10));
    // The coins are already in the balance when the popup opens, before it is confirmed. The coin
    // reward is the first entry of a row; a voucher, if there is one, follows it.
    EXPECT_DOUBLE_EQ(Coins() - before, drawn.rewardList.front().value);
    EXPECT_EQ(Basic().available, 4);
    // Without auto-spin the popup waits for the player.
    host().RunFor(5);
    EXPECT_NE(OpenVictory(), nullptr);
    Confirm();
    EXPECT_EQ(events_.showWheel, 1);
    EXPECT_TRUE(wheel_.wheel->gameObject().activeSelf());
}

TEST_F(WheelCardFlowTest, ASuperWinStopsAutoSpin) {
    Config config = FlowConfig(20);
    config.luckyCardCadence = {{2, 1}, {3, 1}};  // the second card of every five
    StartWheel(10, config);
    HoldForAutoSpin();
    ASSERT_TRUE(host().RunUntil([&] { return !SpinningWheel::IsAutoSpin(); }, 60));
    // Time for several more spins. The counts below would move if auto-spin had gone on: two of
    // ten cards played leaves eight.
    host().RunFor(20);
    EXPECT_EQ(Saved().luckySpin.played, 2);
    EXPECT_EQ(Basic().available, 8);
}

TEST_F(WheelCardFlowTest, ATierLevelUpStopsAutoSpin) {
    // Tier 1 now needs 1 coin and tier 2 needs 2. The smallest row pays 10, so the first win
    // passes both amounts, yet the expected tier is 1: one card raises the tier by one step.
    StartWheel(10, FlowConfig(20, 1));
    HoldForAutoSpin();
    ASSERT_TRUE(host().RunUntil([&] { return !SpinningWheel::IsAutoSpin(); }, 60));
    host().RunFor(20);
    EXPECT_EQ(Saved().luckySpin.played, 1);
    EXPECT_EQ(Basic().tier, 1);
}

}  // namespace
}  // namespace pw
