/*
 * Drives the wheel through its button, the global callbacks and the ad entry on simulated game
 * time, then checks the recorded plays, the save record, the button text and the static auto-spin
 * and spinning flags. A typical test starts the screen, taps or holds, and runs time until the
 * wheel is idle or long enough to rule out a further spin. A spin is counted in the save as soon
 * as the wheel turns, but reaches the card flow only after it settles, so the two counts can
 * differ by one in between.
 */
#include "wheel/lucky_spinning_wheel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/timer_utility.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "wheel/wheel_test_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;

class LuckySpinningWheelTest : public testing::WheelFixture {
  protected:
    void SetUp() override { WheelFixture::SetUp(); }

    static std::int32_t Cards() { return BasicCardSaveManager::instance()->GetAvailable(); }
    // AddAvailable takes a difference, so the target is reached by adding what is missing: with 20
    // cards, SetCards(3) adds -17.
    static void SetCards(std::int32_t n) {
        BasicCardSaveManager::instance()->AddAvailable(n - Cards());
    }
    // Holds the spin button for `seconds` of game time, then lets go.
    void Hold(double seconds) {
        Press();
        host().RunFor(seconds);
        Release();
    }

    testing::RecordingTracking tracking_;
    // Refers to the list inside tracking_, so it is declared after it.
    std::vector<std::string>& events_ = tracking_.events;
    // Joins each recorded pair into one string such as "coins:80", so a whole sequence can be
    // compared in one matcher.
    std::vector<std::string> WheelSpins() const {
        std::vector<std::string> spins;
        for (const auto& [type, amount] : tracking_.wheelSpins) {
            spins.push_back(type + ":" + std::to_string(amount));
        }
        return spins;
    }
};

TEST_F(LuckySpinningWheelTest, ASpinIsCountedInTheLuckySpinRecordAndReported) {
    // This configuration makes the draw land on reward index 7, which the checks on the finished
    // play depend on.
    Start(testing::WheelConfig(1, 7), 0);
    std::vector<FeatureEnum> itemsPlayed;
    struct Listener {
        std::vector<FeatureEnum>* out;
        void On(FeatureEnum f) { out->push_back(f); }
    } listener{&itemsPlayed};
    GlobalCallbacks::ItemPlayedDlg.Register(&listener, &Listener::On);
    const std::int32_t savesBefore = SaveManager::instance()->saveCounter;

    // No game time runs between the tap and the next checks, so the counting has to happen within
    // the button release itself.
    Tap();
    // Counted when the wheel starts to turn, before the play.
    EXPECT_EQ(Saved().luckySpin.played, 1);
    EXPECT_THAT(events_, ElementsAre("spin_regular"));
    EXPECT_THAT(itemsPlayed, ElementsAre(FeatureEnum::LuckySpin));
    // Compared as an increase, so the test does not depend on how many saves one spin asks for.
    EXPECT_GT(SaveManager::instance()->saveCounter, savesBefore);
    // The wheel is still turning here, so neither the card flow nor the wheel-spin tracking has
    // heard of the result.
    EXPECT_TRUE(Flow().plays.empty());
    EXPECT_TRUE(WheelSpins().empty());

    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(Flow().plays.size(), 1u);
    EXPECT_EQ(Flow().plays[0].rewardList, testing::RowRewards(0, 7));
    EXPECT_EQ(Flow().plays[0].rewardIndex, 7);
    EXPECT_THAT(WheelSpins(), ElementsAre("coins:80"));
    EXPECT_EQ(Cards(), 19);
    GlobalCallbacks::ItemPlayedDlg.Unregister(&listener, &Listener::On);
}

TEST_F(LuckySpinningWheelTest, ATapSpinsOnceAndLeavesAutoSpinOff) {
    Start();
    // Half a second short of the two-second hold that switches auto-spin on.
    Hold(1.5);
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_TRUE(SpinningWheel::isWheelSpinning);
    EXPECT_EQ(ButtonText(), "HOLD to AUTO");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(ButtonText(), "$PIN");
    // Ten more seconds leave room for a whole further spin, so a count of one shows that none
    // followed.
    host().RunFor(10);
    EXPECT_EQ(Flow().plays.size(), 1u);
}

TEST_F(LuckySpinningWheelTest, HoldingTwoSecondsShowsAutoWhileHeldAndSpinsOnRelease) {
    Start();
    Press();
    // The two steps straddle the threshold: 1.9 s is still a plain press, and 1.9 + 0.15 = 2.05 s
    // is a hold.
    host().RunFor(1.9);
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_EQ(ButtonText(), "$PIN");
    host().RunFor(0.15);
    EXPECT_TRUE(SpinningWheel::IsAutoSpin());
    EXPECT_EQ(ButtonText(), "AUTO");
    EXPECT_EQ(screen_.spinButton->GetComponent<Image>()->sprite, Wheel().autoSpinSprite);
    EXPECT_FALSE(SpinningWheel::isWheelSpinning) << "no spin while still held";

    Release();
    EXPECT_TRUE(SpinningWheel::isWheelSpinning);
    EXPECT_EQ(ButtonText(), "AUTO");
    // Auto-spin plays card after card.
    host().RunFor(3 * 9.5);
    EXPECT_GE(Flow().plays.size(), 3u);
    EXPECT_TRUE(SpinningWheel::IsAutoSpin());
}

TEST_F(LuckySpinningWheelTest, AutoSpinRunsUntilTheCardsRunOutThenTheWheelHides) {
    Start();
    SetCards(3);
    Hold(2.1);
    // The loop ends when the wheel hides itself; 60 seconds is ample for three plays at under 9.5
    // each.
    ASSERT_TRUE(host().RunUntil([&] { return !Wheel().gameObject().activeSelf(); }, 60));
    EXPECT_EQ(Flow().plays.size(), 3u);
    EXPECT_EQ(Cards(), 0);
    EXPECT_EQ(Saved().luckySpin.played, 3);
    // The last play's next step found no card: auto-spin is off.
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    // Long enough for two more plays, had the cycle gone on without cards.
    host().RunFor(20);
    EXPECT_EQ(Flow().plays.size(), 3u);
    // Through the cooldown the player can still move between screens.
    bool opened = false;
    struct Listener {
        bool* out;
        void On(ScreenEnum) { *out = true; }
    } listener{&opened};
    GlobalCallbacks::ScreenOpenedDlg.Register(&listener, &Listener::On);
    screen_.featureButtons[3]->GoToFeature();
    EXPECT_TRUE(opened);
    // The listener lives on this stack frame, so it has to be unregistered before the test body
    // ends.
    GlobalCallbacks::ScreenOpenedDlg.Unregister(&listener, &Listener::On);
}

TEST_F(LuckySpinningWheelTest, APressDuringAutoSpinSwitchesItOffAndAnIdleWheelSpinsOnceMore) {
    Start();
    Hold(2.1);
    // Stops at the first play, well before auto-spin has begun a second spin.
    ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() == 1; }, 10));
    // Between plays the wheel is idle: the release still spins.
    ASSERT_TRUE(RunUntilIdle());
    // The press alone ends auto-spin; the release that follows is then an ordinary tap on an idle
    // wheel.
    Press();
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_EQ(ButtonText(), "$PIN");
    EXPECT_EQ(screen_.spinButton->GetComponent<Image>()->sprite, Wheel().normalSpinSprite);
    Release();
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_TRUE(SpinningWheel::isWheelSpinning);
    host().RunFor(30);
    // One play from the cycle and one from the tap; 30 seconds would have shown a third if
    // auto-spin had survived.
    EXPECT_EQ(Flow().plays.size(), 2u);
}

TEST_F(LuckySpinningWheelTest, APressWhileTheWheelTurnsStopsAutoSpinWithoutAnExtraSpin) {
    Start();
    Hold(2.1);
    // Two seconds into the first spin the wheel has not settled yet, so the tap meets a turning
    // wheel.
    host().RunFor(2);
    ASSERT_TRUE(SpinningWheel::isWheelSpinning);
    Tap();
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    // Spelled "Hold" here, but "HOLD" after a short tap on an idle wheel; the comparison is exact,
    // so the two texts must be kept apart.
    EXPECT_EQ(ButtonText(), "Hold to AUTO");
    host().RunFor(30);
    EXPECT_EQ(Flow().plays.size(), 1u);
    EXPECT_EQ(ButtonText(), "$PIN");
}

TEST_F(LuckySpinningWheelTest, WithoutCardsReleasingTheButtonSwitchesAutoSpinOffAndDoesNotSpin) {
    Start();
    // The wheel is still shown after a level-up spent the last card.
    SetCards(0);
    // Past the two-second threshold, so auto-spin comes on during the hold and it is the release
    // that has to clear it.
    Hold(2.5);
    EXPECT_FALSE(SpinningWheel::IsAutoSpin());
    EXPECT_FALSE(SpinningWheel::isWheelSpinning);
    host().RunFor(10);
    EXPECT_TRUE(Flow().plays.empty());
    // Besides no play there is no count and no tracking event: the spin was refused before it
    // began, not dropped later.
    EXPECT_EQ(Saved().luckySpin.played, 0);
    EXPECT_TRUE(events_.empty());
}

// Runs three cases on one wheel: auto-spin off, auto-spin on without cards, and auto-spin on with
// two cards. Only the last may spin.
TEST_F(LuckySpinningWheelTest, TryAutoSpinSpinsOnlyWithAutoSpinOnAndCardsLeft) {
    Start();
    Flow().moveOn = false;
    Wheel().TryAutoSpin();
    host().RunFor(10);
    EXPECT_TRUE(Flow().plays.empty()) << "auto-spin off";

    SpinningWheel::SetIsAutoSpin(true);
    SetCards(0);
    Wheel().TryAutoSpin();
    host().RunFor(10);
    EXPECT_TRUE(Flow().plays.empty()) << "no cards";
    EXPECT_FALSE(SpinningWheel::IsAutoSpin()) << "the cycle ends with the cards";

    // Has to be set again, because the call without cards has just cleared it.
    SpinningWheel::SetIsAutoSpin(true);
    SetCards(2);
    Wheel().TryAutoSpin();
    host().RunFor(10);
    EXPECT_EQ(Flow().plays.size(), 1u);
}

// The card flow switches auto-spin off at a super win or a level-up; the cycle ends there.
TEST_F(LuckySpinningWheelTest, AutoSpinSwitchedOffByTheCardFlowEndsTheCycle) {
    Start();
    Hold(2.1);
    ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() == 1; }, 10));
    // Plays the card flow's part, in the gap between the first play and the spin that would follow
    // it.
    SpinningWheel::SetIsAutoSpin(false);
    EXPECT_EQ(ButtonText(), "$PIN");
    host().RunFor(30);
    EXPECT_EQ(Flow().plays.size(), 1u);
}

TEST_F(LuckySpinningWheelTest, ANextSpinAskedForWhileThePlayIsPaidWaitsForAFreshDraw) {
    Start();
    // The popup confirmed at once: the next spin is asked for before the wheel is relabelled.
    Flow().confirmDelay = 0;
    Hold(2.1);
    ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() == 1; }, 30));
    // One second after the first play the second spin is already turning: it is counted as played,
    // but not yet among the plays.
    host().RunFor(1);
    // The second spin runs as a spin of its own once the first has drawn again.
    EXPECT_TRUE(SpinningWheel::isWheelSpinning);
    EXPECT_TRUE(Wheel().spinInProgress());
    EXPECT_EQ(Saved().luckySpin.played, 2);
    ASSERT_TRUE(host().RunUntil([&] { return Flow().plays.size() == 2; }, 30));
    // A whole spin apart: relabelling, then rotation and settle.
    EXPECT_NEAR(Flow().playedAt[1] - Flow().playedAt[0], 7.0, 0.05);
    // Looked at in the moment of the second play, before a third spin can start, so 2 shows that
    // the early request was counted once.
    EXPECT_EQ(Saved().luckySpin.played, 2);
    // Ties the cell the wheel stopped at to the second draw; landing by the first draw's index
    // would break the match.
    EXPECT_EQ(CellUnderPointer(), Flow().plays[1].rewardIndex);
}

TEST_F(LuckySpinningWheelTest, TheWheelHidesWhenTheCardsRunOutAndReturnsWithTheNextCard) {
    Start();
    ASSERT_TRUE(Wheel().gameObject().activeSelf());
    // Sent by hand with cards still in the record, which is why the tap after the wheel's return
    // can spin.
    GlobalCallbacks::OutOfCardsDlg.NotifyAction();
    EXPECT_FALSE(Wheel().gameObject().activeSelf());
    host().RunFor(1);
    GlobalCallbacks::OnShowLuckyWheel.NotifyAction();
    EXPECT_TRUE(Wheel().gameObject().activeSelf());
    host().RunFor(1);
    Tap();
    host().RunFor(10);
    EXPECT_EQ(Flow().plays.size(), 1u);
}

TEST_F(LuckySpinningWheelTest, APlayerWithoutCardsFindsTheWheelHidden) {
    StartServices();
    // Emptied before the screen is built, so the wheel's own initialisation finds no card and
    // hides it without a callback.
    SetCards(0);
    BuildScreen();
    EXPECT_FALSE(Wheel().gameObject().activeSelf());
    // The card count is still zero: showing the wheel depends on the callback alone, not on a
    // check of the cards.
    GlobalCallbacks::OnShowLuckyWheel.NotifyAction();
    EXPECT_TRUE(Wheel().gameObject().activeSelf());
}

TEST_F(LuckySpinningWheelTest, TheWheelWaitsForItsServicesBeforeDrawing) {
    // Built by hand instead of through Start, because here the screen must exist before the
    // services do.
    canvas_ = &loop().CreateObject("Canvas");
    screen_ = BuildWheelScreen(loop(), *canvas_);
    flow_ = &canvas_->AddComponent<testing::CardFlowStandIn>();
    host().RunFor(1);
    EXPECT_FALSE(Wheel().initialized());
    // A tap during the wait must be ignored, and must not be remembered and played once the
    // services arrive.
    Tap();
    host().RunFor(10);
    EXPECT_TRUE(Flow().plays.empty());

    StartServices(testing::WheelConfig(1, 4));
    host().RunFor(1);
    EXPECT_TRUE(Wheel().initialized());
    // The result is drawn during initialisation, so index 4 is known before the button is touched.
    EXPECT_EQ(Wheel().playResult.rewardIndex, 4);
    Tap();
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(Flow().plays.size(), 1u);
    EXPECT_EQ(CellUnderPointer(), 4);
}

TEST_F(LuckySpinningWheelTest, SwitchedOffMidSpinTheWheelNoLongerCountsAsSpinning) {
    Start();
    Tap();
    host().RunFor(2);
    ASSERT_TRUE(SpinningWheel::isWheelSpinning);
    // Called directly, with cards left and a spin under way, to cut the spin off in the middle.
    Wheel().OutOfSpins();
    EXPECT_FALSE(SpinningWheel::isWheelSpinning);
    Wheel().ActivateWheel();
    host().RunFor(1);
    EXPECT_FALSE(Wheel().spinInProgress());
    EXPECT_EQ(ButtonText(), "$PIN");
    // The next spin draws afresh and lands where it says.
    Tap();
    ASSERT_TRUE(RunUntilIdle());
    // One play in total: the interrupted spin never reached the card flow, even after the wheel
    // came back.
    ASSERT_EQ(Flow().plays.size(), 1u);
    EXPECT_EQ(CellUnderPointer(), Flow().plays[0].rewardIndex);
}

// Answers an ad request on the spot: the placement is noted, and the completion callback runs only
// while `watched_` is true.
class AdSpinTest : public LuckySpinningWheelTest {
  protected:
    void SetUp() override {
        LuckySpinningWheelTest::SetUp();
        ads_.watch = [this](const std::string& placement, std::function<void()> completed,
                            std::function<void()> failed) {
            placements_.push_back(placement);
            // The wheel is expected to pass an empty failure callback, so an unfinished ad has
            // nothing to call.
            EXPECT_FALSE(failed);
            if (watched_) {
                completed();
            }
        };
    }
    testing::FakeAds ads_;
    std::vector<std::string> placements_;
    bool watched_ = true;
};

TEST_F(AdSpinTest, AWatchedAdSpinsEvenWithoutCards) {
    Start();
    // With no cards a tap would be refused, so the play below can come only from the ad.
    SetCards(0);
    Wheel().WatchAdForSpin(false);
    EXPECT_THAT(placements_, ElementsAre("lucky_spin"));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Flow().plays.size(), 1u);
    EXPECT_EQ(Saved().luckySpin.played, 1);
}

TEST_F(AdSpinTest, AnAdNotWatchedToTheEndSpinsNothing) {
    Start();
    watched_ = false;
    Wheel().WatchAdForSpin(true);
    host().RunFor(10);
    EXPECT_TRUE(Flow().plays.empty());
    EXPECT_EQ(InventoryManager::instance()->GetCount(Currency::Coin), 0);
}

TEST_F(AdSpinTest, PayingWithTheSpinCurrencyStartsTheCooldownWhenItRunsLow) {
    Start();
    InventoryManager::instance()->SetCount(Currency::Coin, 5);
    Wheel().WatchAdForSpin(true);
    // The coin is taken inside the call, before the wheel has finished turning.
    EXPECT_EQ(InventoryManager::instance()->GetCount(Currency::Coin), 4);
    EXPECT_EQ(Saved().luckySpin.refresh, 0) << "more than one left: no cooldown";
    // The first spin has to end before the second is asked for, as a wheel in motion would not be
    // idle for it.
    ASSERT_TRUE(RunUntilIdle());

    // Set outright, so coins paid out by the first spin do not matter. Paying one of two leaves
    // one, which starts the cooldown; five to four above did not.
    InventoryManager::instance()->SetCount(Currency::Coin, 2);
    Wheel().WatchAdForSpin(true);
    const std::int64_t expected = TimerUtility::ConvertToTimestamp(TimerUtility::CurrentTime()) +
                                  Wheel().spinParams.refreshTimer;
    // The expected end is computed after the call, so a difference of one second is allowed.
    EXPECT_NEAR(static_cast<double>(Saved().luckySpin.refresh), static_cast<double>(expected), 1);
    EXPECT_EQ(Wheel().GetTimer(), Saved().luckySpin.refresh);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Flow().plays.size(), 2u);
}

// Uses the plain fixture rather than AdSpinTest, so no fake ad service is set up.
TEST_F(LuckySpinningWheelTest, WithoutAnAdServiceTheAdSpinDoesNothing) {
    Start();
    Wheel().WatchAdForSpin(false);
    host().RunFor(10);
    EXPECT_TRUE(Flow().plays.empty());
}

TEST_F(LuckySpinningWheelTest, AnIdleWheelScreenLeavesNothingToDoEachFrame) {
    StartServices();
    host().RunFor(2);
    // Measured with services running but no screen yet, so a routine the wheel leaves behind shows
    // up as a difference.
    const std::size_t routinesBefore = loop().runningRoutines();
    BuildScreen();
    host().RunFor(2);
    EXPECT_EQ(loop().runningRoutines(), routinesBefore);
    Tap();
    ASSERT_TRUE(RunUntilIdle());
    host().RunFor(2);
    EXPECT_EQ(loop().runningRoutines(), routinesBefore);
    // Idle stretches are skipped: nothing of the screen asks for frames.
    const std::uint64_t framesBefore = host().framesRun();
    host().RunFor(600);
    // Fewer than 600 frames in 600 seconds means less than one a second, far below a screen that
    // updates each frame.
    EXPECT_LT(host().framesRun() - framesBefore, 600u);
}

}  // namespace
}  // namespace pw
