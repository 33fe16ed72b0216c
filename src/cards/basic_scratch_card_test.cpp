/*
 * Plays scratch cards in a headless host by rubbing their areas, and checks what they print, when
 * they reveal and what they pay. The first group follows one card from unlocking to payout and
 * through the offline cover, counting plays through the global played-card callback. The second
 * gives the rewards different amounts, so that a payout can be traced to the card that printed it.
 * The third builds number cards without scratch areas in several layouts and draws each many times
 * to check the rules of the draw. Time moves only when a test runs the host, so each wait has to
 * outlast the card's own watch interval and reveal delay.
 */
#include "cards/basic_scratch_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cards/scratch_fixture.h"
#include "persistence/inventory_manager.h"
#include "ui/runtime_values.h"
#include "ui/victory_popup_behaviour.h"

namespace pw {
namespace {

using testing::ScratchFixture;

// Collects the results of played cards in plays_. A test that sets watched_ also has the state of
// that card's surfaces sampled at the very moment of the report.
class BasicScratchCardTest : public ScratchFixture {
  protected:
    void SetUp() override {
        ScratchFixture::SetUp();
        StartScratching();
        GlobalCallbacks::BasicCardPlayedDlg.Register(this, &BasicScratchCardTest::OnPlayed);
    }
    void TearDown() override {
        // The callback list is global and holds this fixture's pointer, so the entry has to go
        // before the fixture does.
        GlobalCallbacks::BasicCardPlayedDlg.Unregister(this, &BasicScratchCardTest::OnPlayed);
        ScratchFixture::TearDown();
    }
    void OnPlayed(FeaturePlayedResult result) {
        plays_.push_back(result);
        if (watched_ != nullptr) {
            for (const char* name : {"WinningArea", "WinningFrame", "OwnRow0", "OwnRow1"}) {
                // Adds 1 for each surface whose mask is wholly scratched, so a fully revealed card
                // brings the count to 4 in a single play.
                filledAtPlay_ += SurfaceOf(AreaOf(*watched_, name)).MaskTarget().ReadMean() == 1;
            }
        }
    }
    BasicScratchCard* watched_ = nullptr;
    int filledAtPlay_ = 0;

    static NumberContentCard& Content(BasicScratchCard& card) {
        return *card.gameObject().GetComponent<NumberContentCard>();
    }
    static double Coins() { return InventoryManager::instance()->GetAmount(Currency::Coin); }
    std::vector<FeaturePlayedResult> plays_;
};

// The cards have started with scratchingEnabled off, so Start has switched their objects off;
// nothing called Activate, which is why the content is still undrawn.
TEST_F(BasicScratchCardTest, InTheGamesFlowStackedCardsSwitchThemselvesOff) {
    ASSERT_FALSE(Stack().empty());
    for (BasicScratchCard* card : Stack()) {
        EXPECT_FALSE(card->gameObject().activeSelf());
        EXPECT_FALSE(card->unlocked());
        EXPECT_FALSE(Content(*card).initialized);
    }
}

TEST_F(BasicScratchCardTest, AScratchableTopCardIsUnlockedWithItsNumbersLaidOut) {
    BasicScratchCard& card = ScratchableTopCard();
    EXPECT_TRUE(card.gameObject().activeInHierarchy());
    EXPECT_EQ(card.maxWinText->text, "$1.00");  // the tier's advertised top prize
    NumberContentCard& content = Content(card);
    ASSERT_TRUE(content.initialized);
    ASSERT_EQ(content.winningNumbers.size(), 3u);
    ASSERT_EQ(content.ownNumbers.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(content.winningNumberItems[i]->numberText->text,
                  std::to_string(content.winningNumbers[i]));
    }
    ASSERT_EQ(card.noProgressScratchAreas.size(), 1u);
    ASSERT_EQ(card.progressScratchAreas.size(), 2u);
    // The two thresholds differ because CollectAreas overwrites doneProgress on the progress areas
    // and leaves the no-progress area's own value alone.
    EXPECT_FLOAT_EQ(card.noProgressScratchAreas[0]->doneProgress, 0.9f);
    for (const auto& area : card.progressScratchAreas) {
        EXPECT_FLOAT_EQ(area->doneProgress, 0.5f);
        EXPECT_TRUE(SurfaceOn(*area.get()));
    }
    // The surfaces lie above the printed numbers.
    HostObject* numbers = card.gameObject().Find("Numbers");
    HostObject* areas = card.gameObject().Find("ScratchContainer");
    EXPECT_GT(areas->GetSiblingIndex(), numbers->GetSiblingIndex());
    // Unlocking again draws nothing new.
    const auto drawn = content.ownNumbers;
    // The numbers were copied beforehand, so a redraw in this second call would show up as a
    // difference.
    card.Activate();
    EXPECT_EQ(content.ownNumbers, drawn);
}

TEST_F(BasicScratchCardTest, ScratchingBothRowsRevealsTheCardAndPaysWhatItPrinted) {
    BasicScratchCard& card = ScratchableTopCard();
    NumberContentCard& content = Content(card);
    double printed = 0;
    for (std::int32_t k : content.matchPositions()) {
        const NumberOwnItem& item = *content.ownNumberItems[static_cast<std::size_t>(k)].get();
        EXPECT_TRUE(item.highlight.lock()->activeSelf());
        // The reward is split evenly over the matches: one match prints 30, two print 15 each, and
        // the sum comes back to 30 either way.
        printed += 30.0 / static_cast<double>(content.matchPositions().size());
        EXPECT_EQ(item.prizeText->text,
                  GetString({Currency::Coin,
                             30.0 / static_cast<double>(content.matchPositions().size())}));
    }
    EXPECT_DOUBLE_EQ(printed, 30);
    const double coins = Coins();

    Rub(AreaOf(card, "OwnRow0"));
    // Longer than two watch intervals, so the watch has had its chance to see the half-scratched
    // card and let it be.
    host().RunFor(0.5);
    EXPECT_FALSE(card.revealed());  // one row of two: a mean of a half
    EXPECT_EQ(AreaOf(card, "OwnRow0").scratchProgress, 1);
    // Set just before the last rub, so that OnPlayed looks at this card's surfaces when the play
    // arrives.
    watched_ = &card;
    Rub(AreaOf(card, "OwnRow1"));
    // Comes to 1.3 seconds: up to 0.2 for the watch to notice, 0.8 of reveal delay, and the rest
    // as slack for frame steps.
    host().RunFor(2 * BasicScratchCard::kWatchInterval + BasicScratchCard::kRevealDelay + 0.1);
    EXPECT_TRUE(card.revealed());
    // The whole card was shown revealed before it reported.
    EXPECT_EQ(filledAtPlay_, 4);
    ASSERT_EQ(plays_.size(), 1u);
    // The report has to carry the result the content drew when it was unlocked, not a fresh one.
    EXPECT_EQ(plays_[0], content.playResult);
    EXPECT_DOUBLE_EQ(Coins(), coins + 30);
    EXPECT_EQ(Basic().available, 19);
    ASSERT_NE(OpenVictory(), nullptr);
}

// The no-progress mean has one area in it, so scratching that area alone passes 0.8 while both own
// rows are still untouched.
TEST_F(BasicScratchCardTest, TheWinningRowAloneCompletesTheCard) {
    BasicScratchCard& card = ScratchableTopCard();
    // The finger's path over the winning row keeps the brush off the own numbers.
    ASSERT_GT(ScreenMin(AreaOf(card, "WinningArea").gameObject()).y - kBrush / 2.0f,
              ScreenMax(AreaOf(card, "OwnRow0").gameObject()).y);
    Rub(AreaOf(card, "WinningArea"));
    host().RunFor(2 * BasicScratchCard::kWatchInterval + BasicScratchCard::kRevealDelay + 0.1);
    EXPECT_EQ(plays_.size(), 1u);
}

TEST_F(BasicScratchCardTest, TheNoInternetCoverSwitchesScratchingOff) {
    BasicScratchCard& card = ScratchableTopCard();
    ScratchArea& row = AreaOf(card, "OwnRow0");
    // A short stroke leaves the row partly scratched, which gives a level that must neither grow
    // nor be lost while the cover is on.
    Stroke(row, {100, 100}, {300, 100});
    host().RunFrames(1);
    const float before = Progress(row);

    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    // No frame has run since the notification, so the surfaces must have been switched by the
    // callback itself and not by Update.
    for (const char* name : {"WinningArea", "WinningFrame", "OwnRow0", "OwnRow1"}) {
        EXPECT_FALSE(SurfaceOn(AreaOf(card, name))) << name;
    }
    Rub(row);
    Rub(AreaOf(card, "OwnRow1"));
    // Two seconds would be enough for the watch and the reveal delay together, so an empty plays_
    // means the rubbing had no effect.
    host().RunFor(2);
    EXPECT_EQ(SurfaceOf(row).MaskTarget().ReadMean(), before);
    EXPECT_TRUE(plays_.empty());

    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(false);
    EXPECT_TRUE(SurfaceOn(row));
    // Uncovering brings the surface back with the same scratches: the cover hides it and does not
    // reset the mask.
    EXPECT_EQ(SurfaceOf(row).MaskTarget().ReadMean(), before);
    Rub(row);
    Rub(AreaOf(card, "OwnRow1"));
    host().RunFor(2);
    EXPECT_EQ(plays_.size(), 1u);
}

// The run-time values keep the cover for the whole game: a card that comes on while the game
// is offline starts covered, and the card follows the flag each frame even where it missed the
// notification.
TEST_F(BasicScratchCardTest, ACardFollowsTheCoverTheRunTimeValuesHold) {
    RuntimeValues& values = loop().CreateObject("RuntimeValues").AddComponent<RuntimeValues>();
    host().RunFrames(1);
    GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    ASSERT_TRUE(values.IsScratchAreaCovered());

    // The stacked cards were off when the notification went out, so this one can learn of the
    // cover only from the run-time values as it comes on.
    BasicScratchCard& card = ScratchableTopCard();
    ScratchArea& row = AreaOf(card, "OwnRow0");
    for (const char* name : {"WinningArea", "WinningFrame", "OwnRow0", "OwnRow1"}) {
        EXPECT_FALSE(SurfaceOn(AreaOf(card, name))) << name;
    }
    Rub(row);
    host().RunFor(1);
    EXPECT_EQ(SurfaceOf(row).MaskTarget().ReadMean(), 0);

    // Called directly on the values, this sends the card no notification; the frame after it lets
    // Update pick up the changed flag.
    values.OnAreaCovered(false);
    host().RunFrames(1);
    EXPECT_TRUE(SurfaceOn(row));
    // A stroke and not a full rub, so the card stays unplayed and the mask has a level to compare
    // with once it is covered again.
    Stroke(row, {100, 100}, {300, 100});
    host().RunFrames(1);
    const float scratched = SurfaceOf(row).MaskTarget().ReadMean();
    EXPECT_GT(scratched, 0);

    values.OnAreaCovered(true);
    host().RunFrames(1);
    EXPECT_FALSE(SurfaceOn(row));
    Rub(row);
    Rub(AreaOf(card, "OwnRow1"));
    host().RunFor(2);
    EXPECT_EQ(SurfaceOf(row).MaskTarget().ReadMean(), scratched);
    EXPECT_TRUE(plays_.empty());
}

// Cards whose draws pay different amounts: each scratched card pays the reward it drew and
// printed, not some other draw.
class ScratchPayTest : public ScratchFixture {
  protected:
    void SetUp() override {
        ScratchFixture::SetUp();
        Config config = ScratchConfig();
        const double pays[] = {10, 20, 40, 80};
        for (std::size_t i = 0; i < config.basicCardRewards.size(); ++i) {
            // The amounts repeat every four rewards, so index 5 pays 20. The change is made before
            // StartScratching takes the config.
            config.basicCardRewards[i].item.rewards = {{Currency::Coin, pays[i % 4]}};
        }
        StartScratching(std::move(config));
    }
};

TEST_F(ScratchPayTest, EachRevealedCardPaysTheRewardItPrinted) {
    std::set<double> paid;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        BasicScratchCard& card = ScratchableTopCard();
        const auto& content = *card.gameObject().GetComponent<NumberContentCard>();
        ASSERT_FALSE(content.playResult.rewardList.empty());
        const CurrencyValue drawn = content.playResult.rewardList[0];
        // Each match prints an equal share of the drawn reward: 40 over two matches shows 20 on
        // both.
        const double m = static_cast<double>(content.matchPositions().size());
        for (std::int32_t k : content.matchPositions()) {
            EXPECT_EQ(content.ownNumberItems[static_cast<std::size_t>(k)]->prizeText->text,
                      GetString({Currency::Coin, drawn.value / m}));
        }
        const double before = InventoryManager::instance()->GetAmount(Currency::Coin);
        Rub(AreaOf(card, "OwnRow0"));
        Rub(AreaOf(card, "OwnRow1"));
        host().RunFor(2 * BasicScratchCard::kWatchInterval + BasicScratchCard::kRevealDelay + 0.1);
        ASSERT_TRUE(card.revealed());
        // Compares the change in the balance, since the coins of earlier rounds are still in it.
        EXPECT_DOUBLE_EQ(InventoryManager::instance()->GetAmount(Currency::Coin) - before,
                         drawn.value);
        VictoryPopupBehaviour* popup = OpenVictory();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->rewards, content.playResult.rewardList);
        paid.insert(drawn.value);
        // Closes the victory popup and gives the game a second before the next round asks for a
        // new top card.
        Confirm();
        host().RunFor(1);
    }
    // If every draw paid the same, a card paying some other card's reward would pass unnoticed.
    EXPECT_GT(paid.size(), 1u);  // the draws did differ
}

// A number card of W winning and O own numbers, alone.
struct LayoutCase {
    int winning, own;
    std::set<int> matches;  // the possible numbers of matches
};

// Checks the draw itself on a bare content card, so no scratching, watch or payout is involved.
class NumberLayoutTest : public ScratchFixture, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    NumberContentCard& Build() {
        HostObject& card = loop().CreateObject("NumberCard");
        // The card stays inactive until its items and container are in place, so it never comes on
        // half built.
        card.SetActive(false);
        HostObject& holder = loop().CreateObject("Numbers", &card);
        for (int i = 0; i < GetParam().winning; ++i) {
            HostObject& item = loop().CreateObject("W" + std::to_string(i), &holder);
            item.AddComponent<NumberWinningItem>().numberText = &item.AddComponent<Label>();
        }
        for (int i = 0; i < GetParam().own; ++i) {
            HostObject& item = loop().CreateObject("O" + std::to_string(i), &holder);
            auto& own = item.AddComponent<NumberOwnItem>();
            own.numberText = &item.AddComponent<Label>();
            own.prizeText = &loop().CreateObject("Prize", &item).AddComponent<Label>();
            HostObject& highlight = loop().CreateObject("Highlight", &item);
            // Starts off, so a highlight found on after the draw was switched on by the content
            // card.
            highlight.SetActive(false);
            own.highlight = highlight.weak_from_this();
        }
        auto& content = card.AddComponent<NumberContentCard>();
        content.container = holder.weak_from_this();
        card.SetActive(true);
        return content;
    }
};

TEST_P(NumberLayoutTest, EveryCardShowsMatchesWorthItsFirstReward) {
    StartScratching();
    std::set<int> seen;
    // The draw is random, so it is repeated until each possible number of matches can be expected
    // to have come up.
    for (int round = 0; round < 60; ++round) {
        NumberContentCard& content = Build();
        content.Activate();
        const auto& positions = content.matchPositions();
        const int m = static_cast<int>(positions.size());
        seen.insert(m);
        // A set drops duplicates, so equal sizes prove that no position is listed twice; positions
        // 2 and 2 would give a set of 1 against an m of 2. The winning numbers are checked the
        // same way.
        const std::set<int> distinctPositions(positions.begin(), positions.end());
        EXPECT_EQ(static_cast<int>(distinctPositions.size()), m);
        const std::set<int> winning(content.winningNumbers.begin(), content.winningNumbers.end());
        EXPECT_EQ(static_cast<int>(winning.size()), GetParam().winning);
        std::set<int> others;
        for (int k = 0; k < GetParam().own; ++k) {
            const int number = content.ownNumbers[static_cast<std::size_t>(k)];
            const NumberOwnItem& item = *content.ownNumberItems[static_cast<std::size_t>(k)].get();
            EXPECT_EQ(item.numberText->text, std::to_string(number));
            EXPECT_GE(number, 1);
            EXPECT_LE(number, 99);
            // A matching position must show a winning number, a lit highlight and its share of the
            // reward, such as 10 each for three matches. The others must show losing numbers that
            // differ from one another, and print the whole 30.
            if (distinctPositions.count(k) != 0) {
                EXPECT_EQ(winning.count(number), 1u);
                EXPECT_TRUE(item.highlight.lock()->activeSelf());
                EXPECT_EQ(item.prizeText->text, GetString({Currency::Coin, 30.0 / m}));
            } else {
                EXPECT_EQ(winning.count(number), 0u);
                EXPECT_TRUE(others.insert(number).second) << "repeated " << number;
                EXPECT_FALSE(item.highlight.lock()->activeSelf());
                EXPECT_EQ(item.prizeText->text, GetString({Currency::Coin, 30}));
            }
        }
        content.gameObject().Destroy();
        host().RunFrames(1);
    }
    // The sets must be equal, so a number of matches that never came up fails the test just as an
    // unexpected one does.
    EXPECT_EQ(seen, GetParam().matches);
}

// The last field is what the draw may produce for that layout: one winning number among three own
// ones always gives a single match, while five among eight give one to four.
INSTANTIATE_TEST_SUITE_P(Layouts, NumberLayoutTest,
                         ::testing::Values(LayoutCase{1, 3, {1}}, LayoutCase{2, 4, {1}},
                                           LayoutCase{3, 6, {1, 2}},
                                           LayoutCase{5, 8, {1, 2, 3, 4}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             // Names each case by its layout, such as W3O6. GoogleTest wants these
                             // names unique and made of letters, digits and underscores.
                             return "W" + std::to_string(info.param.winning) + "O" +
                                    std::to_string(info.param.own);
                         });

}  // namespace
}  // namespace pw
