/*
 * Checks the level-up from three sides: a direct call to IsTierLevelup, a played card whose popups
 * are confirmed, and a save that already holds enough coins. The fakes record ratings, tracking
 * and auto spin, while the fixture counts the events. The expectations rest on a table of three
 * tiers, where tier 1 costs 100 coins and tier 2 costs 300.
 */
#include "cards/tier_levelup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/cards_fixture.h"
#include "persistence/inventory_manager.h"
#include "testing/service_fakes.h"

namespace pw {
namespace {

class TierLevelupTest : public testing::CardsFixture {
  protected:
    void SetUp() override { CardsFixture::SetUp(); }
    static std::int32_t Coins() { return InventoryManager::instance()->GetCount(Currency::Coin); }
    TierLevelup& levelup() { return *screen_.levelup; }
    // A confirmed popup may still be open while it hides, so it is left out; otherwise the old and
    // the new popup would both be counted right after an ok.
    std::vector<LevelupPopupBehaviour*> LevelupPopups() {
        std::vector<LevelupPopupBehaviour*> shown;
        for (auto* popup : Open<LevelupPopupBehaviour>()) {
            if (!popup->hiding()) {
                shown.push_back(popup);
            }
        }
        return shown;
    }

    testing::FakeRating rating;
    testing::RecordingTracking tracking;
    testing::FakeAutoSpin wheel;
    // These references are declared after the fakes they point into, since members are constructed
    // in the order of declaration.
    std::vector<RateGameRequestedEnum>& rateRequests = rating.requests;
    std::vector<std::int32_t>& unlocked = tracking.tiersUnlocked;
    bool& autoSpin = wheel.autoSpin;
};

TEST_F(TierLevelupTest, CoinsBelowThePriceOnlyRefreshTheHeader) {
    StartCards();
    // One coin short of the price of 100.
    InventoryManager::instance()->AddAmount(Currency::Coin, 99, "wheel");
    // Reset so that the count below covers the direct call alone.
    events_.refreshHud = 0;
    EXPECT_FALSE(levelup().IsTierLevelup());
    EXPECT_EQ(events_.refreshHud, 1);
    EXPECT_EQ(Basic().tier, 0);
    EXPECT_EQ(Coins(), 99);
}

TEST_F(TierLevelupTest, CoinsEqualToThePriceLevelUpAndLeaveNothing) {
    autoSpin = true;
    StartCards();
    Label* level = levelup().levelText.get();
    EXPECT_EQ(level->text, "Level 1");
    InventoryManager::instance()->AddAmount(Currency::Coin, 100, "wheel");
    // Drops the change recorded for adding the coins, leaving only what the level-up reports.
    events_.currencyChanges.clear();
    const std::int32_t saves = SaveManager::instance()->saveCounter;

    EXPECT_TRUE(levelup().IsTierLevelup());
    EXPECT_EQ(Basic().tier, 1);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(events_.levelups, 1);
    EXPECT_GT(SaveManager::instance()->saveCounter, saves);
    EXPECT_EQ(level->text, "Level 2");
    // The header re-reads the balance; the value names the currency and the price.
    EXPECT_EQ(events_.currencyChanges, (std::vector<CurrencyValue>{{Currency::Coin, 100}}));
    EXPECT_EQ(tracking.detailedEvents,
              (std::vector<std::array<std::string, 4>>{{"card_levelup", "1", "", ""}}));
    EXPECT_EQ(unlocked, (std::vector<std::int32_t>{1}));
    // Auto spin was switched on before the start, so false here shows that the level-up stopped
    // it.
    EXPECT_FALSE(autoSpin);
    ASSERT_EQ(LevelupPopups().size(), 1u);
}

TEST_F(TierLevelupTest, CoinsForTwoTiersGiveOnePopupAtATime) {
    StartCards();
    // 400 coins pay 100 for tier 1 and leave 300, exactly the price of tier 2.
    Play({{Currency::Coin, 400}});
    Confirm();
    EXPECT_EQ(Basic().tier, 1);
    EXPECT_EQ(Coins(), 300);
    ASSERT_EQ(LevelupPopups().size(), 1u);
    EXPECT_EQ(LevelupPopups()[0]->cardLevelNew->text, "You have reached\nCard Level 2");
    EXPECT_TRUE(rateRequests.empty());

    // Ok runs the finish callback, which tries the next level-up straight away; with t = 1 it
    // skips the rating request.
    Press(LevelupPopups()[0]->okAction.get());
    EXPECT_EQ(Basic().tier, 2);
    EXPECT_EQ(Coins(), 0);
    ASSERT_EQ(LevelupPopups().size(), 1u);
    EXPECT_EQ(LevelupPopups()[0]->cardLevelNew->text, "You have reached\nCard Level 3");
    // Reaching tier 1 asks for no rating; tier 2 does, once its popup is done.
    EXPECT_TRUE(rateRequests.empty());

    events_.refreshHud = 0;
    // Now t is 2, so the rating is requested. The following try finds no row 3 and returns before
    // the coin check, which is why the header is not refreshed.
    Press(LevelupPopups()[0]->okAction.get());
    EXPECT_EQ(rateRequests,
              (std::vector<RateGameRequestedEnum>{RateGameRequestedEnum::CardLevelup}));
    // The last tier: nothing more, and no header refresh either.
    EXPECT_EQ(Basic().tier, 2);
    EXPECT_EQ(events_.refreshHud, 0);
    EXPECT_FALSE(levelup().IsTierLevelup());
    EXPECT_EQ(events_.refreshHud, 0);
    // Open also counts popups that are hiding, so the last one gets time to finish.
    host().RunFor(0.5);
    EXPECT_TRUE(Open<LevelupPopupBehaviour>().empty());
}

TEST_F(TierLevelupTest, CoinsAlreadyEnoughAtStartLevelUpOnce) {
    // The start routine makes the single try: 150 - 100 leaves 50, too little for tier 2.
    StartCards(
        [](SaveObject& save) { save.inventory.items[Currency::Coin] = ProtectedDouble(150); });
    EXPECT_EQ(Basic().tier, 1);
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(LevelupPopups().size(), 1u);
}

TEST_F(TierLevelupTest, ThePopupCountsThePrizeUpAndThePriceDown) {
    StartCards();
    InventoryManager::instance()->AddAmount(Currency::Coin, 100, "wheel");
    levelup().IsTierLevelup();
    ASSERT_EQ(LevelupPopups().size(), 1u);
    LevelupPopupBehaviour& popup = *LevelupPopups()[0];
    EXPECT_EQ(popup.topPrize->text, "Top Prize $1.00");
    EXPECT_EQ(popup.cost->text, "Cost: <sprite index=1>100");
    EXPECT_EQ(popup.cardLevel->text, "You used to be\nCard Level 1");
    EXPECT_EQ(popup.cardLevelNew->text, "You have reached\nCard Level 2");

    // The times add up from the opening: at 1.5 s the prize is untouched, at 2.0 s the price is
    // about halfway, at 2.7 s the prize is, and at 4.2 s both are finished.
    host().RunFor(1.5);
    EXPECT_EQ(popup.topPrize->text, "Top Prize $1.00");
    host().RunFor(0.5);  // the price has counted down for about a second
    const std::string midCost = popup.cost->text;
    EXPECT_NE(midCost, "Cost: <sprite index=1>100");
    // The sprite tag contains a digit of its own, so parsing begins after its closing bracket.
    const int left = std::stoi(midCost.substr(midCost.find('>') + 1));
    EXPECT_GT(left, 30);
    EXPECT_LT(left, 70);

    host().RunFor(0.7);  // the prize has counted up for about a second
    const double midPrize =
        std::stod(popup.topPrize->text.substr(std::string("Top Prize $").size()));
    // Halfway between $1 and $5 is $3; the bounds leave a dollar of slack on either side.
    EXPECT_GT(midPrize, 2.0);
    EXPECT_LT(midPrize, 4.0);

    host().RunFor(1.5);
    EXPECT_EQ(popup.topPrize->text, "Top Prize $5.00");
    EXPECT_FALSE(popup.cost->gameObject().activeSelf());
}

}  // namespace
}  // namespace pw
