/*
 * Covers the victory popups, then the chance table opened from the chance button. The ad fake
 * stores the completion callback instead of calling it, so a test decides whether and when an ad
 * ends. The chance tests use a configuration of their own and compare the table's cells as joined
 * strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/cards_fixture.h"
#include "cards/chance_table_popup.h"
#include "cards/reward_generator.h"
#include "cards/victory_popup_adjoe_behaviour.h"
#include "cards/victory_popup_double_behaviour.h"
#include "persistence/inventory_manager.h"
#include "testing/service_fakes.h"

namespace pw {
namespace {

class VictoryPopupsTest : public testing::CardsFixture {
  protected:
    void SetUp() override {
        CardsFixture::SetUp();
        // Only records the request. Until a test calls adCompleted, the ad counts as still running
        // or given up.
        ads.watch = [this](const std::string& placement, std::function<void()> completed,
                           std::function<void()>) {
            placements.push_back(placement);
            adCompleted = std::move(completed);
        };
    }
    static double Coins() { return InventoryManager::instance()->GetAmount(Currency::Coin); }

    testing::FakeAds ads;
    std::vector<std::string> placements;
    std::function<void()> adCompleted;
};

TEST_F(VictoryPopupsTest, DoublingCreditsTheWinAgainOnlyAfterTheAdAndTheCardFlowGoesOn) {
    StartCards();
    Play({{Currency::Coin, 40}, {Currency::Dollar, 0.5}});
    auto* popup = dynamic_cast<VictoryPopupDoubleBehaviour*>(OpenVictory());
    ASSERT_NE(popup, nullptr);
    // Removes the changes recorded for the play itself, so that only those of the doubling are
    // compared later.
    events_.currencyChanges.clear();
    Press(popup->doubleAction.get());

    EXPECT_EQ(placements, (std::vector<std::string>{"double_reward"}));
    // Closing may still be in progress or already over; both count as closed.
    EXPECT_TRUE(popup->hiding() || !popup->gameObject().activeSelf());
    // The ad is requested but not finished, so the win has been credited just once.
    EXPECT_DOUBLE_EQ(Coins(), 40);
    // The play is confirmed as with ok: the next card is announced.
    EXPECT_EQ(events_.showWheel, 1);
    // Lets the closing finish, so the popup found after the ad must be a new one.
    host().RunFor(0.3);
    EXPECT_EQ(OpenVictory(), nullptr);

    // The ad ends after its popup has closed: 40 + 40 gives 80 coins and 0.5 + 0.5 gives one
    // dollar, with one notification per reward in the order of the win.
    adCompleted();
    host().RunFrames(1);
    EXPECT_DOUBLE_EQ(Coins(), 80);
    EXPECT_DOUBLE_EQ(InventoryManager::instance()->GetAmount(Currency::Dollar), 1.0);
    EXPECT_EQ(events_.currencyChanges,
              (std::vector<CurrencyValue>{{Currency::Coin, 40}, {Currency::Dollar, 0.5}}));
    ASSERT_NE(OpenVictory(), nullptr);
    EXPECT_EQ(OpenVictory()->victoryType, VictoryType::AnotherReward);
}

TEST_F(VictoryPopupsTest, AnAdNotWatchedToTheEndCreditsNothing) {
    StartCards();
    Play({{Currency::Coin, 40}});
    auto* popup = dynamic_cast<VictoryPopupDoubleBehaviour*>(OpenVictory());
    ASSERT_NE(popup, nullptr);
    // adCompleted is deliberately not called afterwards, so the 40 coins of the play are all there
    // is.
    Press(popup->doubleAction.get());
    host().RunFor(1);
    EXPECT_DOUBLE_EQ(Coins(), 40);
    EXPECT_EQ(OpenVictory(), nullptr);
}

TEST_F(VictoryPopupsTest, EveryVictoryTypeHasItsPopup) {
    StartCards();
    for (VictoryType type : {VictoryType::Standard, VictoryType::BigWin, VictoryType::EpicWin,
                             VictoryType::MegaWin, VictoryType::SuperWin, VictoryType::DollarReveal,
                             VictoryType::AnotherReward, VictoryType::Adjoe}) {
        // An assertion rather than an expectation, because the next line dereferences the popup.
        ASSERT_NE(factory_->victoryPopup(type), nullptr) << VictoryTypeName(type);
        EXPECT_EQ(factory_->victoryPopup(type)->victoryType, type);
    }
    EXPECT_NE(
        dynamic_cast<VictoryPopupDoubleBehaviour*>(factory_->victoryPopup(VictoryType::MegaWin)),
        nullptr);
}

TEST_F(VictoryPopupsTest, TheOfferwallPopupRedeemsByClosing) {
    StartCards();
    bool confirmed = false;
    // The callback stands for what ok would confirm; it stays false because redeem only hides the
    // popup.
    factory_->ShowVictoryPopup(VictoryType::Adjoe, {{Currency::Voucher, 30}},
                               [&] { confirmed = true; });
    auto* popup = dynamic_cast<VictoryPopupAdjoeBehaviour*>(OpenVictory());
    ASSERT_NE(popup, nullptr);
    Press(popup->redeemAction.get());
    host().RunFor(0.3);
    EXPECT_EQ(OpenVictory(), nullptr);
    EXPECT_FALSE(confirmed);
}

class ChanceTableTest : public testing::CardsFixture {
  protected:
    // Gives each of the three tiers two coin rewards, 10 and 11 for tier 0 up to 30 and 31 for
    // tier 2. Two slot rewards follow, one of them without any currency.
    static Config ChanceConfig() {
        Config config = CardsConfig();
        config.basicCardRewards.clear();
        for (std::int32_t tier = 0; tier < 3; ++tier) {
            for (int row = 0; row < 2; ++row) {
                RewardData data;
                data.tierId = tier;
                data.item.rewards = {{Currency::Coin, 10.0 * (tier + 1) + row}};
                config.basicCardRewards.push_back(data);
            }
        }
        // A fractional prize checks that the table prints "$2.5" while whole amounts stay without
        // decimals.
        config.cardTiers[1].fakeMaxPrize = 2.5;
        RewardData blank;
        // The two chances round in opposite directions: 12.6 is shown as 13% and 40.4 as 40%.
        blank.publicChance = 12.6f;
        RewardData coins;
        coins.item.rewards = {{Currency::Coin, 250}};
        coins.publicChance = 40.4f;
        config.luckySlotsRewards = {blank, coins};
        return config;
    }
    void StartTable() {
        StartCards([](SaveObject&) {}, ChanceConfig());
        // The generator is added once the cards are running and gets a frame to start before a
        // table is opened.
        loop().CreateObject("RewardGenerator").AddComponent<RewardGenerator>();
        host().RunFrames(1);
    }
    ChanceTablePopup* Table() {
        auto open = Open<ChanceTablePopup>();
        return open.empty() ? nullptr : open.back();
    }
    // Joins the two texts of each cell under the table's cell parent, so one comparison checks
    // content, order and number of rows.
    std::vector<std::string> Rows(ChanceTablePopup& table) {
        std::vector<std::string> rows;
        for (auto* cell : table.cellParent.lock()->GetComponentsInChildren<ChanceTableCell>()) {
            rows.push_back(cell->levelText->text + " | " + cell->maxFakeText->text);
        }
        return rows;
    }
    // One button serves every feature: the target is set just before the click, and the frames
    // after it give the table time to fill.
    void Tap(ChanceButton& button, ScreenEnum feature) {
        button.feature = feature;
        button.OnClick();
        host().RunFrames(3);
    }
};

TEST_F(ChanceTableTest, TheCardTableListsEveryLevelWithItsTopPrize) {
    StartTable();
    Tap(*screen_.chanceButton, ScreenEnum::Cards);
    ChanceTablePopup* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->title->text, "Maximum Rewards\nFor Each Level");
    EXPECT_EQ(table->description->text, "Maximum rewards \r\nfor each level");
    // The prizes are not the coin rewards: level 3 has rewards of 30 and 31 coins but shows $20,
    // and level 2 shows the 2.5 set as its fakeMaxPrize.
    EXPECT_EQ(Rows(*table),
              (std::vector<std::string>{"Level 1 | $1", "Level 2 | $2.5", "Level 3 | $20"}));
    EXPECT_FLOAT_EQ(table->scrollbar->value, 0.01f);
    EXPECT_EQ(RewardGenerator::instance()->maxRewardsPerTier.size(), 3u);
}

TEST_F(ChanceTableTest, TheSlotsTableShowsChancesAndNamesBlanks) {
    StartTable();
    Tap(*screen_.chanceButton, ScreenEnum::LuckySlots);
    ChanceTablePopup* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->title->text, "Reward Chances For\nLucky Slots");
    // The blank comes first in the configuration but last in the table, where it is named "No
    // Prize".
    EXPECT_EQ(Rows(*table),
              (std::vector<std::string>{"<sprite index=1>250  | 40%", "No Prize | 13%"}));
}

TEST_F(ChanceTableTest, AnotherFeatureKeepsTheFirstTitleAndListsNothing) {
    StartTable();
    Tap(*screen_.chanceButton, ScreenEnum::Payouts);
    ChanceTablePopup* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->title->text, "Reward chances for\nPayouts");
    EXPECT_TRUE(Rows(*table).empty());
}

TEST_F(ChanceTableTest, OnlyOneTableAtATimeAndNoneWhileTheWheelTurns) {
    testing::FakeAutoSpin wheel;
    bool& spinning = wheel.spinning;
    StartTable();
    Tap(*screen_.chanceButton, ScreenEnum::Cards);
    // The second tap replaces the first table instead of stacking on it, as the single instance
    // with the slots title shows.
    Tap(*screen_.chanceButton, ScreenEnum::LuckySlots);
    EXPECT_EQ(ChanceTablePopup::Population().size(), 1u);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->title->text, "Reward Chances For\nLucky Slots");

    // While the wheel turns the tap is ignored, so the slots table stays as it was.
    spinning = true;
    Tap(*screen_.chanceButton, ScreenEnum::Cards);
    EXPECT_EQ(Table()->title->text, "Reward Chances For\nLucky Slots");

    Press(Table()->closeButton.get());
    // Gives the closing time to finish before the population is counted.
    host().RunFor(0.3);
    EXPECT_TRUE(ChanceTablePopup::Population().empty());
}

}  // namespace
}  // namespace pw
