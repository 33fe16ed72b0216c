/*
 * Plays cards on a started card screen and checks what the container leaves behind: the saved
 * values, the recorded events, the stack and the popups. A test can edit the save through
 * StartCards, then plays with chosen rewards and confirms the win. Because the container works in
 * routines that wait for frames and seconds, the tests run the host for a set time before they
 * check. Fakes for auto spin and payouts are created before the start, and parameterised suites
 * cover the victory types, stack sizes, card backs, cooldown ends and automatic confirming.
 */
#include "cards/card_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cards/card_visual_holder.h"
#include "cards/cards_fixture.h"
#include "cards/cards_left.h"
#include "cards/scratch_card_lock.h"
#include "cards/tier_levelup.h"
#include "core/timer_utility.h"
#include "persistence/inventory_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/protected_values.h"
#include "testing/service_fakes.h"
#include "ui/super_win.h"

namespace pw {
namespace {

using testing::CardsFixture;

// Also the base of the parameterised fixtures that need a running screen.
class CardContainerTest : public CardsFixture {
  protected:
    // A snapshot of plain pointers, which lets a test compare the stack before and after a step.
    // An entry is null once its card is gone.
    std::vector<BasicScratchCard*> Stack() {
        std::vector<BasicScratchCard*> out;
        for (auto& ref : container().cards) {
            out.push_back(ref.get());
        }
        return out;
    }
    static std::int32_t Coins() { return InventoryManager::instance()->GetCount(Currency::Coin); }
    // The text of the last one-second tick: the remaining time then, truncated.
    void ExpectCountdown(DateTime refresh) {
        const std::string& text = screen_.placeholder->cooldownText->text;
        // The label can be up to a second old. With 2699.4 s left now it may show 2699, or 2700
        // from a tick taken at 2700.4, so both texts are accepted.
        const double left = (refresh - TimerUtility::CurrentTime()).TotalSeconds();
        EXPECT_TRUE(text == "Come back in\n" + TimerUtility::FormatSeconds(left, false) ||
                    text == "Come back in\n" + TimerUtility::FormatSeconds(left + 1, false))
            << text << " with " << left << " s left";
    }
    bool PlaceholderShown() const {
        // A panel that no longer exists counts as not shown.
        auto panel = screen_.placeholder->visual.lock();
        return panel && panel->activeSelf();
    }
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct VictoryCase {
    std::string name;
    std::vector<CurrencyValue> rewards;
    VictoryType expected;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the type it
// prints.
void PrintTo(const VictoryCase& c, std::ostream* os) {
    *os << c.name;
}

class VictoryTypeTest : public CardContainerTest,
                        public ::testing::WithParamInterface<VictoryCase> {};

TEST_P(VictoryTypeTest, TheLastQualifyingEntryInListOrderDecides) {
    StartCards();
    // Goes through a whole play, so the type is read from the popup that the player would get.
    Play(GetParam().rewards);
    VictoryPopupBehaviour* popup = OpenVictory();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->victoryType, GetParam().expected);
}

// The trigger cases sit at 99 and 100 to fix the comparison as "at least". In CoinsAreSummed
// neither 60 nor 50 reaches 100, but together they make 110, and the 80 dollars do not count.
INSTANTIATE_TEST_SUITE_P(
    Coins, VictoryTypeTest,
    ::testing::Values(
        VictoryCase{
            "NoCoins", {{Currency::Dollar, 0.5}, {Currency::Voucher, 3}}, VictoryType::Standard},
        VictoryCase{"BelowEveryTrigger", {{Currency::Coin, 99}}, VictoryType::Standard},
        VictoryCase{"ExactlyATrigger", {{Currency::Coin, 100}}, VictoryType::BigWin},
        // Epic (500) qualifies first, then Big (100) later in the list: Big wins.
        VictoryCase{"EarlierHigherEntryLoses", {{Currency::Coin, 600}}, VictoryType::BigWin},
        VictoryCase{"LastEntry", {{Currency::Coin, 1000}}, VictoryType::MegaWin},
        VictoryCase{"CoinsAreSummed",
                    {{Currency::Coin, 60}, {Currency::Dollar, 80}, {Currency::Coin, 50}},
                    VictoryType::BigWin}),
    [](const ::testing::TestParamInfo<VictoryCase>& info) { return info.param.name; });

TEST_F(CardContainerTest, APlaySpendsOneCardCreditsEveryRewardAndShowsTheWin) {
    StartCards();
    // Taken after the start, so saves made while starting are not counted.
    const std::int32_t saves = SaveManager::instance()->saveCounter;
    Play({{Currency::Coin, 40}, {Currency::Dollar, 0.25}});

    EXPECT_EQ(Basic().available, 19);
    EXPECT_EQ(Basic().played, 1);
    EXPECT_EQ(Basic().luckyIndex, 1);
    EXPECT_EQ(Coins(), 40);
    EXPECT_DOUBLE_EQ(InventoryManager::instance()->GetAmount(Currency::Dollar), 0.25);
    EXPECT_EQ(events_.currencyChanges,
              (std::vector<CurrencyValue>{{Currency::Coin, 40}, {Currency::Dollar, 0.25}}));
    // Checks that the play led to a save without fixing the number, since OnCardPlayed makes two
    // requests.
    EXPECT_GT(SaveManager::instance()->saveCounter, saves);
    ASSERT_NE(OpenVictory(), nullptr);
    EXPECT_EQ(OpenVictory()->rewardText->text, "<sprite index=1>40\n<sprite index=0>0.25\n");
    // Nothing moves on until the win is confirmed.
    EXPECT_EQ(events_.showWheel, 0);
    // The played card stays in the stack until Transition removes it.
    EXPECT_EQ(Stack().size(), 4u);
}

TEST_F(CardContainerTest, ARewardThatCannotBeCreditedDoesNotStopTheOthers) {
    StartCards();
    InventoryManager::instance()->gameObject().Destroy();
    // One frame lets the destruction take effect, so the play finds no inventory.
    host().RunFrames(1);
    Play({{Currency::Coin, 40}, {Currency::Dollar, 1}});
    EXPECT_TRUE(Log::Contains(LogLevel::Error, " exception:  "));
    // Both were tried; the card is spent and the win still shows.
    const auto entries = Log::Entries();
    // One line per reward shows that the loop went on after the first failure.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const LogEntry& e) { return e.text.find(" exception:  ") == 0; }),
              2);
    EXPECT_EQ(Basic().available, 19);
    EXPECT_NE(OpenVictory(), nullptr);
}

struct StackCase {
    std::int32_t available;
    std::size_t cards;
};
void PrintTo(const StackCase& c, std::ostream* os) {
    *os << "available " << c.available;
}

class StackTest : public CardContainerTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(StackTest, HoldsAtMostFourCardsOffsetBySevenEach) {
    StartCards([](SaveObject& save) {
        save.basic.available = GetParam().available;
        // The end lies ahead, so the case with no cards does not refill while the screen starts.
        save.basic.refresh = (TimerUtility::CurrentTime() + TimeSpan::FromSeconds(600)).Ticks();
    });
    const auto stack = Stack();
    ASSERT_EQ(stack.size(), GetParam().cards);
    const Vec2 top = container().refRT.lock()->rect().anchoredPosition;
    for (std::size_t k = 0; k < stack.size(); ++k) {
        ASSERT_NE(stack[k], nullptr);
        const Vec2 at = stack[k]->gameObject().rect().anchoredPosition;
        // The fourth card, k = 3, is expected 21 to the right of and above the top one.
        EXPECT_FLOAT_EQ(at.x, top.x + 7.0f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(at.y, top.y + 7.0f * static_cast<float>(k));
        // Stacked cards switch themselves off; each lies behind the one before it.
        EXPECT_FALSE(stack[k]->gameObject().activeSelf());
        if (k > 0) {
            // A lower sibling index lies further back; PushCards gets this order by putting each
            // new card first.
            EXPECT_LT(stack[k]->gameObject().GetSiblingIndex(),
                      stack[k - 1]->gameObject().GetSiblingIndex());
        }
    }
    // With no cards BuildStack returns before it announces a top card, so there is nothing to
    // compare.
    if (!stack.empty()) {
        ASSERT_FALSE(events_.topCards.empty());
        EXPECT_EQ(events_.topCards.back(), stack[0]);
    }
}

// Covers an empty allowance, counts below the limit, the limit of 4 itself and one well above it.
INSTANTIATE_TEST_SUITE_P(Allowance, StackTest,
                         ::testing::Values(StackCase{0, 0}, StackCase{1, 1}, StackCase{3, 3},
                                           StackCase{4, 4}, StackCase{20, 4}));

TEST_F(CardContainerTest, ConfirmingAWinMovesOnToTheNextCard) {
    testing::FakeAutoSpin wheel;
    const int& autoSpinTries = wheel.tries;
    StartCards();
    // Kept to show that the old second card moves up, rather than a new card being made.
    const auto before = Stack();
    Play({{Currency::Coin, 10}});
    Confirm();

    const auto after = Stack();
    // Moving on removes a card and adds none, so four become three.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[1]);
    EXPECT_FLOAT_EQ(after[0]->gameObject().rect().anchoredPosition.x,
                    container().refRT.lock()->rect().anchoredPosition.x);
    EXPECT_EQ(events_.showWheel, 1);
    EXPECT_EQ(events_.outOfCards, 0);
    EXPECT_EQ(autoSpinTries, 1);
    // Gives the popup time to finish hiding.
    host().RunFor(0.3);
    EXPECT_EQ(OpenVictory(), nullptr);
}

TEST_F(CardContainerTest, APlayThatLevelsUpRebuildsTheStackInsteadOfMovingOn) {
    testing::FakePayouts payouts;
    // If a super win did happen, it would store a prize, which the check on the prize list would
    // catch.
    payouts.newPayoutUnits = 500;
    // The next card would be a super win: the cadence is not even asked.
    StartCards([](SaveObject& save) { save.basic.luckyIndex = 2; });
    Play({{Currency::Coin, 100}});
    Confirm();

    EXPECT_EQ(Basic().tier, 1);
    // The 100 coins just won were spent on reaching tier 1.
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(events_.levelups, 1);
    EXPECT_EQ(events_.showWheel, 0);
    EXPECT_EQ(events_.outOfCards, 0);
    EXPECT_TRUE(Saved().prizes.items.empty());
    EXPECT_EQ(Open<LevelupPopupBehaviour>().size(), 1u);
    // Rebuild empties the list before its one-second pause, and the new cards are not made yet.
    EXPECT_TRUE(container().cards.empty());

    // Cleared so that only announcements from the rebuild are counted below.
    events_.topCards.clear();
    // Covers the one-second pause and the frames that BuildStack waits.
    host().RunFor(1.2);
    EXPECT_EQ(Stack().size(), 4u);
    // A second entry would mean that Transition had run as well as the rebuild.
    ASSERT_EQ(events_.topCards.size(), 1u);
    EXPECT_EQ(events_.topCards[0], Stack()[0]);
}

TEST_F(CardContainerTest, ALevelUpOnTheLastCardStartsTheCooldownOnceTheStackIsRebuilt) {
    StartCards([](SaveObject& save) { save.basic.available = 1; });
    Play({{Currency::Coin, 150}});
    Confirm();
    // Enough frames for NextCardAfterFrame to have announced something, yet well short of the
    // rebuild's one-second pause.
    host().RunFrames(3);
    // The play itself moves on to no next card...
    EXPECT_EQ(Basic().tier, 1);
    EXPECT_EQ(events_.outOfCards, 0);
    EXPECT_EQ(Basic().refresh, 0);
    // ...and the rebuild for the new tier finds no card left: the cooldown starts.
    host().RunFor(2);
    EXPECT_EQ(Basic().available, 0);
    EXPECT_EQ(events_.outOfCards, 1);
    EXPECT_GT(Basic().refresh, TimerUtility::CurrentTime().Ticks());
    EXPECT_TRUE(PlaceholderShown());
    EXPECT_TRUE(container().cards.empty());
    // Just past the one-hour cooldown, so the allowance is full and the wheel has come back once.
    host().RunFor(3601);
    EXPECT_EQ(Basic().available, 20);
    EXPECT_EQ(events_.showWheel, 1);
}

TEST_F(CardContainerTest, ALevelUpWhileOutOfCardsKeepsTheRunningCooldown) {
    // Out of cards with 45 minutes to wait, and the coins for the next tier already there.
    const DateTime end = TimerUtility::CurrentTime() + TimeSpan::FromSeconds(2700);
    StartCards([end](SaveObject& save) {
        save.basic.available = 0;
        save.basic.refresh = end.Ticks();
        // These coins already pay for tier 1, so the level-up comes during the start without a
        // play.
        save.inventory.items[Currency::Coin] = ProtectedDouble(150);
    });
    EXPECT_EQ(Basic().tier, 1);
    EXPECT_TRUE(PlaceholderShown());
    host().RunFor(5);  // the stack has been rebuilt for the new tier
    EXPECT_EQ(Basic().refresh, end.Ticks());
    // StartUp found no cards and set cooldownStarted_, so the rebuild does not call ShowNextCard.
    EXPECT_EQ(events_.outOfCards, 0);
    EXPECT_TRUE(PlaceholderShown());
    ExpectCountdown(end);
    // The cooldown ends when it always would have, and play goes on.
    host().RunFor(2700 - 15);
    EXPECT_EQ(Basic().available, 0);
    host().RunFor(15);
    EXPECT_EQ(Basic().available, 20);
    EXPECT_FALSE(PlaceholderShown());
    EXPECT_EQ(events_.showWheel, 1);
    EXPECT_EQ(events_.outOfCards, 0);
}

// Where the last cooldown's end lies when this allowance's last card levels up: behind, or,
// with the device clock set back since, still ahead. Either way the card starts its own.
class LastCardLevelUpTest : public CardContainerTest,
                            public ::testing::WithParamInterface<double> {};

TEST_P(LastCardLevelUpTest, ALevelUpOnTheLastCardStartsItsOwnCooldown) {
    const double endIn = GetParam();
    // The last card is still there, so StartUp leaves cooldownStarted_ false although an end is
    // already saved.
    StartCards([endIn](SaveObject& save) {
        save.basic.available = 1;
        save.basic.refresh = (TimerUtility::CurrentTime() + TimeSpan::FromSeconds(endIn)).Ticks();
    });
    Play({{Currency::Coin, 150}});
    Confirm();
    host().RunFor(3);
    EXPECT_EQ(Basic().tier, 1);
    EXPECT_EQ(events_.outOfCards, 1);
    const DateTime refresh(Basic().refresh);
    // Slightly under an hour, because some of the new cooldown has passed by now. The old end, at
    // most 1800 s after the start, could not pass this check.
    EXPECT_GT(refresh, TimerUtility::CurrentTime() + TimeSpan::FromSeconds(3590));
    EXPECT_TRUE(PlaceholderShown());
}

// One end lies a day behind and the other half an hour ahead; a check of the saved end alone would
// mistake the second for a running cooldown.
INSTANTIATE_TEST_SUITE_P(LastEnd, LastCardLevelUpTest, ::testing::Values(-86400.0, 1800.0));

TEST_F(CardContainerTest, TheLastCardEndsInOneOutOfCardsAndACountdownThatRefills) {
    StartCards([](SaveObject& save) { save.basic.available = 1; });
    // Taken before the play, so the new end cannot be less than an hour after it; the 10 s of room
    // above covers the play and the confirm.
    const DateTime playedAt = TimerUtility::CurrentTime();
    Play({{Currency::Coin, 10}});
    Confirm();
    host().RunFrames(3);

    EXPECT_EQ(events_.outOfCards, 1);
    EXPECT_EQ(events_.showWheel, 0);
    EXPECT_TRUE(PlaceholderShown());
    const DateTime refresh(Basic().refresh);
    EXPECT_GE((refresh - playedAt).TotalSeconds(), 3600);
    EXPECT_LT((refresh - playedAt).TotalSeconds(), 3610);
    ExpectCountdown(refresh);
    // Half way through, the label must still count towards the same end.
    host().RunFor(1800);
    ExpectCountdown(refresh);
    EXPECT_EQ(events_.showWheel, 0);

    // Together with the 1800 s above this is 3605 s, just past the hour.
    host().RunFor(1805);
    EXPECT_EQ(Basic().available, 20);
    // The refill also starts the cadence over.
    EXPECT_EQ(Basic().luckyIndex, 0);
    EXPECT_FALSE(PlaceholderShown());
    EXPECT_EQ(events_.showWheel, 1);
    EXPECT_EQ(events_.outOfCards, 1);
}

TEST_F(CardContainerTest, ARestartDuringTheCooldownKeepsItsEnd) {
    StartCards([](SaveObject& save) {
        save.basic.available = 0;
        save.basic.refresh = (TimerUtility::CurrentTime() + TimeSpan::FromSeconds(600)).Ticks();
    });
    EXPECT_TRUE(PlaceholderShown());
    // A little less than 600 s remain, so the minutes read 9. Only the start of the text is
    // compared, because the seconds depend on how long the start took.
    EXPECT_EQ(screen_.placeholder->cooldownText->text.rfind("Come back in\n9m ", 0), 0u)
        << screen_.placeholder->cooldownText->text;
    EXPECT_TRUE(container().cards.empty());
    // One second more than the saved wait, so its end has passed.
    host().RunFor(601);
    EXPECT_EQ(Basic().available, 20);
    EXPECT_FALSE(PlaceholderShown());
}

TEST_F(CardContainerTest, TheSpinsLeftLabelFollowsTheAllowance) {
    StartCards([](SaveObject& save) { save.basic.available = 2; });
    host().RunFor(1);
    Label* label = screen_.cardsLeft->text.get();
    EXPECT_EQ(label->text, "2 spins left");
    // Written straight into the save to show that the label never goes below zero.
    Basic().available = -3;
    host().RunFor(1.1);
    EXPECT_EQ(label->text, "0 spins left");
}

TEST_F(CardContainerTest, ASuperWinStoresAPrizeAdvancesTheCadenceTwiceAndStopsAutoSpin) {
    testing::FakeAutoSpin wheel;
    bool& autoSpin = wheel.autoSpin;
    const int& autoSpinTries = wheel.tries;
    testing::FakePayouts payouts;
    payouts.newPayoutUnits = 1000;
    StartCards([](SaveObject& save) {
        // The play takes the index from 2 to 3, where a super win is due, and ShowSuperWin counts
        // one more play, which makes 4.
        save.basic.luckyIndex = 2;
        save.basic.tier = 1;
    });
    autoSpin = true;
    Play({{Currency::Coin, 10}});
    EXPECT_EQ(Basic().luckyIndex, 3);
    Confirm();

    EXPECT_EQ(Basic().luckyIndex, 4);
    EXPECT_EQ(Basic().played, 2);
    ASSERT_EQ(Saved().prizes.items.size(), 1u);
    // A prize worth the most units gets the number of backs as its index.
    EXPECT_EQ(Saved().prizes.items[0], (PrizeCardItem{0, 1, 1000, PrizeCardState::Locked, 5}));
    VictoryPopupBehaviour* popup = OpenVictory();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->victoryType, VictoryType::SuperWin);
    EXPECT_EQ(popup->gameObject().GetComponentInChildren<SuperWin>(true)->iconIndex, 5);
    // Five backs numbered from 0 end at 4, so the lookup gives the last one for index 5.
    EXPECT_EQ(CardVisualHolder::instance()->GetLuckyBackgroundForIndex(5), "lucky_back_4");
    EXPECT_FALSE(autoSpin);
    // Transition returns after the super win, before it would try another spin.
    EXPECT_EQ(autoSpinTries, 0);
    // The wheel still comes up for the next card, as cards are left.
    EXPECT_EQ(events_.showWheel, 1);
}

TEST_F(CardContainerTest, ASuperWinWithoutAFreePlaceIsLostButStillShown) {
    testing::FakePayouts payouts;
    payouts.newPayoutUnits = 500;
    StartCards([](SaveObject& save) {
        save.basic.luckyIndex = 2;
        // Five stored prizes take up every slot, so GetAvailableSlots has none to offer.
        for (int i = 0; i < 5; ++i) {
            save.prizes.items.push_back({i, 0, 100, PrizeCardState::Locked, 0});
        }
    });
    Play({{Currency::Coin, 10}});
    Confirm();

    EXPECT_EQ(Saved().prizes.items.size(), 5u);
    // The flag stands in for the prize, whose list stays at five entries.
    EXPECT_TRUE(Saved().prizes.haveBad);
    EXPECT_EQ(Basic().luckyIndex, 4);
    VictoryPopupBehaviour* popup = OpenVictory();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->victoryType, VictoryType::SuperWin);
    // 500 units times 5 backs over 1000 is 2.5, cut to 2; the popup gets its index even though
    // nothing was stored.
    EXPECT_EQ(popup->gameObject().GetComponentInChildren<SuperWin>(true)->iconIndex, 2);
}

struct BackCase {
    std::int32_t units, backs;
    double maxPrizeUnits;
    std::int32_t expected;
};
void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.units << " units, " << c.backs << " backs, max " << c.maxPrizeUnits;
}

// Needs no screen, because BackIndexFor is static and works from its arguments alone.
class BackIndexTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackIndexTest, GrowsWithThePrizeAndTruncates) {
    const BackCase& c = GetParam();
    EXPECT_EQ(CardContainer::BackIndexFor(c.units, c.backs, c.maxPrizeUnits), c.expected);
}

// The first case gives an index equal to the number of backs, so the result is not limited to the
// last back. With no backs the product, and so the index, is 0.
INSTANTIATE_TEST_SUITE_P(Units, BackIndexTest,
                         ::testing::Values(BackCase{1000, 5, 1000, 5}, BackCase{999, 5, 1000, 4},
                                           BackCase{500, 5, 1000, 2}, BackCase{0, 5, 1000, 0},
                                           BackCase{400, 0, 1000, 0},
                                           // No top prize configured: no scale, first back.
                                           BackCase{400, 5, 0, 0},
                                           // Products past 32 bits do not wrap.
                                           BackCase{2000000000, 4, 1e9, 8}));

// The expected transitions serve three checks: wheel shows, spin attempts and cards removed from
// the stack.
struct AutoSpinCase {
    std::string name;
    bool switchOffMeanwhile;
    bool closeByHand;
    int transitions;
};
void PrintTo(const AutoSpinCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoSpinVictoryTest : public CardContainerTest,
                            public ::testing::WithParamInterface<AutoSpinCase> {};

TEST_P(AutoSpinVictoryTest, TheWinConfirmsItselfAfterTwoSecondsOnlyWhileAutoSpinLasts) {
    testing::FakeAutoSpin wheel;
    bool& autoSpin = wheel.autoSpin;
    // Set before the play, since the delayed close is started only if auto spin is on when the
    // popup opens.
    autoSpin = true;
    const int& autoSpinTries = wheel.tries;
    StartCards();
    Play({{Currency::Coin, 10}});
    // Short of the two-second delay, so the popup must still be open and nothing may have moved
    // on.
    host().RunFor(1.5);
    ASSERT_NE(OpenVictory(), nullptr);
    EXPECT_EQ(events_.showWheel, 0);
    if (GetParam().switchOffMeanwhile) {
        autoSpin = false;
    }
    if (GetParam().closeByHand) {
        // Confirms ahead of the timer, which must then find the popup closing or gone and not
        // confirm again.
        host().Click(OpenVictory()->okAction->gameObject());
    }
    // Brings the total to 2.5 s, past the delay.
    host().RunFor(1);

    EXPECT_EQ(events_.showWheel, GetParam().transitions);
    EXPECT_EQ(autoSpinTries, GetParam().transitions);
    EXPECT_EQ(Stack().size(), 4u - static_cast<std::size_t>(GetParam().transitions));
    // The popup is left open only when auto spin went off and nobody closed it.
    EXPECT_EQ(GetParam().switchOffMeanwhile && !GetParam().closeByHand, OpenVictory() != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSpinVictoryTest,
                         ::testing::Values(AutoSpinCase{"ConfirmsItself", false, false, 1},
                                           AutoSpinCase{"AutoSpinSwitchedOff", true, false, 0},
                                           AutoSpinCase{"ClosedByHandOnce", false, true, 1}),
                         [](const ::testing::TestParamInfo<AutoSpinCase>& info) {
                             // Letters and digits only, as GoogleTest requires of generated names.
                             return info.param.name;
                         });

TEST_F(CardContainerTest, WithoutTheLevelUpServiceConfirmingDoesNotMoveOn) {
    StartCards();
    screen_.levelup->gameObject().Destroy();
    // The destroyed service is gone after this frame, so the confirm finds no instance.
    host().RunFrames(1);
    Play({{Currency::Coin, 10}});
    Confirm();
    EXPECT_EQ(events_.showWheel, 0);
    // Transition never ran, so the played card is still in the stack.
    EXPECT_EQ(Stack().size(), 4u);
}

TEST_F(CardContainerTest, TheTopCardIsUnlockedWithTheFirstTimeHintOnce) {
    StartCards();
    BasicScratchCard* top = Stack()[0];
    ASSERT_NE(top, nullptr);
    // A stacked card is off and cannot hear the announcement; one switched on can.
    top->gameObject().SetActive(true);
    auto* lock = top->gameObject().GetComponent<ScratchCardLock>();
    // Sent by hand, because the announcement made after the start came while this card was
    // switched off.
    GlobalCallbacks::NewTopCardDlg.NotifyAction(top);
    EXPECT_TRUE(top->unlocked());
    // Saved with the cards, and the reason the second card below gets the regular hint.
    EXPECT_TRUE(Basic().hasShownTutorial);
    EXPECT_TRUE(lock->firstTimeTutorial.lock()->activeSelf());
    EXPECT_FALSE(lock->regularTutorial.lock()->activeSelf());

    BasicScratchCard* second = Stack()[1];
    second->gameObject().SetActive(true);
    auto* secondLock = second->gameObject().GetComponent<ScratchCardLock>();
    // Announces a card that is not on top; the container is not involved, only the card's own
    // lock.
    GlobalCallbacks::NewTopCardDlg.NotifyAction(second);
    EXPECT_TRUE(secondLock->regularTutorial.lock()->activeSelf());
    EXPECT_FALSE(secondLock->firstTimeTutorial.lock()->activeSelf());
}

}  // namespace
}  // namespace pw
