/*
 * Drives the rating prompt from request to answer on a simulated host, with clicks and elapsed
 * time in place of a player. A test starts a manager on a chosen save, asks with RequestRatePopup,
 * lets TryShowRatePopup open the popup, then presses its buttons and checks what reached the save,
 * the store review service and the tracked events. Tests that span two runs copy the save, call
 * Restart and start a new manager on the copy, so the answers carry over while the per-run state
 * starts afresh.
 */
#include "cards/rate_manager.h"

#include <gtest/gtest.h>

#include "cards/rate_popup.h"
#include "core/timer_utility.h"
#include "persistence/rate_save.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class RateManagerTest : public testing::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RegisterRatePopupTemplate();
    }
    // The save has to be loaded before the manager exists, because eligibility depends on the
    // stored answers. The two frames let that check run, so a fresh save is already eligible on
    // return.
    RateManager& Start(SaveObject save = SaveObject::CreateNew()) {
        LoadShell(std::move(save));
        factory_ = &CreateFactory();
        auto& manager = loop().CreateObject("RateManager").AddComponent<RateManager>();
        host().RunFrames(2);
        return manager;
    }
    // The newest open popup, or null when none is open or the newest is of another type. It reads
    // factory_, so Start must have run.
    RatePopup* Shown() {
        auto open = factory_->activePopups();
        return open.empty() ? nullptr : dynamic_cast<RatePopup*>(open.back());
    }
    // Stars count from 1, as BuildRatePopup names them. A failed ASSERT leaves this helper but not
    // the calling test.
    void PressStars(RatePopup& popup, int stars) {
        HostObject* star = popup.gameObject().Find("MainPanel/Stars/Star" + std::to_string(stars));
        ASSERT_NE(star, nullptr);
        host().Click(*star);
        host().RunFrames(1);
    }
    void Press(RatePopup& popup, const char* name) {
        HostObject* button = popup.gameObject().Find(std::string("MainPanel/") + name);
        ASSERT_NE(button, nullptr) << name;
        host().RunFor(1);  // the buttons unlock once the popup is in
        host().Click(*button);
        // Lets the click take effect and the popup close; it also moves the clock on by a second.
        host().RunFor(1);
    }
    static RateSave& Answers() { return Saved().rateSave; }
    static SaveObject Postponed(std::int64_t at) {
        SaveObject save = SaveObject::CreateNew();
        save.rateSave.userLastSeen = ProtectedLong(at);
        return save;
    }

    PopupFactory* factory_ = nullptr;
};

TEST_F(RateManagerTest, FreshInstallAcceptsOnlyTheFirstTimeReasonAndShowsOnce) {
    RateManager& manager = Start();
    EXPECT_TRUE(manager.activeInCurrentSession);
    // With no answer saved this is still the first time, so a level-up is refused and leaves
    // nothing pending.
    manager.RequestRatePopup(RateGameRequestedEnum::CardLevelup);
    EXPECT_EQ(manager.rateGameRequested, RateGameRequestedEnum::None);
    manager.RequestRatePopup(RateGameRequestedEnum::FirstTime);
    manager.RequestRatePopup(RateGameRequestedEnum::Payout);  // one is pending already
    EXPECT_EQ(manager.rateGameRequested, RateGameRequestedEnum::FirstTime);

    manager.TryShowRatePopup();
    host().RunFrames(1);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(tracking.events, std::vector<std::string>{"RateThisGame_FirstTime"});
    Press(*Shown(), "CloseButton");
    // The run's one showing is used up, so this call neither opens a popup nor tracks a second
    // event.
    manager.TryShowRatePopup();
    host().RunFrames(1);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(tracking.events.size(), 1u);
}

TEST_F(RateManagerTest, FewStarsCountAsLaterAndTheReviewStaysUnasked) {
    RateManager& manager = Start();
    manager.RequestRatePopup(RateGameRequestedEnum::FirstTime);
    manager.TryShowRatePopup();
    host().RunFor(1);
    RatePopup* popup = Shown();
    ASSERT_NE(popup, nullptr);
    // Three is one below kGoodRating, the highest count that still postpones.
    PressStars(*popup, 3);
    EXPECT_EQ(popup->rating, 3);
    Press(*popup, "RateButton");
    EXPECT_EQ(host().storeReview().requests(), 0);
    // Press runs the host for one second after the click, so the stamp lies one second behind the
    // current time.
    EXPECT_EQ(Answers().userLastSeen.Get(), TimerUtility::CurrentTs() - 1);
    EXPECT_FALSE(Answers().userHasRated);
    EXPECT_EQ(Shown(), nullptr);
}

TEST_F(RateManagerTest, AGoodRatingRunsTheReviewAndEndsThePromptForGood) {
    RateManager& manager = Start();
    manager.RequestRatePopup(RateGameRequestedEnum::FirstTime);
    manager.TryShowRatePopup();
    host().RunFor(1);
    RatePopup* popup = Shown();
    ASSERT_NE(popup, nullptr);
    PressStars(*popup, 5);
    Press(*popup, "RateButton");
    EXPECT_EQ(host().storeReview().requests(), 1);
    EXPECT_EQ(host().storeReview().launches(), 1);
    EXPECT_TRUE(Answers().userHasRated);
    EXPECT_TRUE(Answers().userDontAsk);

    // The next run is never eligible.
    SaveObject save = Saved();
    Restart();
    RateManager& next = Start(save);
    // Three days outlast both the five-minute first check and the two-day wait, so time alone does
    // not bring the prompt back.
    host().RunFor(3 * 86400);
    EXPECT_FALSE(next.activeInCurrentSession);
}

TEST_F(RateManagerTest, AFailedReviewFlowIsALater) {
    for (bool requestFails : {true, false}) {
        SCOPED_TRACE(requestFails);
        Restart();
        // One pass fails the request and leaves the launch working, the other does the reverse, so
        // each failure is met alone.
        host().storeReview().requestWorks = !requestFails;
        host().storeReview().launchWorks = requestFails;
        RateManager& manager = Start();
        manager.RequestRatePopup(RateGameRequestedEnum::FirstTime);
        manager.TryShowRatePopup();
        host().RunFor(1);
        ASSERT_NE(Shown(), nullptr);
        PressStars(*Shown(), 4);
        Press(*Shown(), "RateButton");
        EXPECT_FALSE(Answers().userHasRated);
        EXPECT_GT(Answers().userLastSeen.Get(), 0);
        EXPECT_EQ(Shown(), nullptr);
    }
}

TEST_F(RateManagerTest, DontAskEndsIt) {
    RateManager& manager = Start();
    manager.RequestRatePopup(RateGameRequestedEnum::FirstTime);
    manager.TryShowRatePopup();
    host().RunFor(1);
    ASSERT_NE(Shown(), nullptr);
    Press(*Shown(), "DontAskButton");
    EXPECT_TRUE(Answers().userDontAsk);
    SaveObject save = Saved();
    Restart();
    EXPECT_FALSE(Start(save).activeInCurrentSession);
}

TEST_F(RateManagerTest, APostponedPromptReturnsAfterFiveMinutesAndTwoDays) {
    struct Case {
        double daysAgo;
        double eligibleAfter;  // seconds of the run
    };
    // An answer three days old has served its two days, so the run's first 300 seconds decide. One
    // given a day ago needs one more day, 86400 seconds, which is the longer wait.
    for (const Case c : {Case{3, 300}, Case{1, 86400}}) {
        SCOPED_TRACE(c.daysAgo);
        Restart();
        const std::int64_t at =
            TimerUtility::CurrentTs() - static_cast<std::int64_t>(c.daysAgo * 86400);
        RateManager& manager = Start(Postponed(at));
        EXPECT_FALSE(manager.activeInCurrentSession);
        // Stopping five seconds short and then running ten more brackets the limit from both
        // sides, with room for the frames Start has used.
        host().RunFor(c.eligibleAfter - 5);
        EXPECT_FALSE(manager.activeInCurrentSession);
        host().RunFor(10);
        EXPECT_TRUE(manager.activeInCurrentSession);
        // Not the first time any more: a level-up may ask.
        manager.RequestRatePopup(RateGameRequestedEnum::CardLevelup);
        EXPECT_EQ(manager.rateGameRequested, RateGameRequestedEnum::CardLevelup);
    }
}

}  // namespace
}  // namespace pw
