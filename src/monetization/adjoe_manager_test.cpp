/*
 * Drives the offerwall manager against a scripted SDK on simulated time and checks when it
 * initialises, how it takes pauses and failures, and how the onboarding panel reaches it. Each
 * test creates the manager first and then brings the player online, because initialisation waits
 * for the session. RunUntilState then steps the host until the wanted state shows, and the SDK's
 * call counters prove that no initialisation was doubled or left out.
 */
#include "monetization/adjoe_manager.h"

#include <gtest/gtest.h>

#include "online/online_fixture.h"
#include "ui/adjoe_permissions_popup.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

class AdjoeManagerTest : public testing::OnlineFixture {
  protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // The five-second answer delay holds InitInProgress long enough for a test to observe it,
        // or to pause the app inside it.
        OfferwallScenario scenario;
        scenario.initDelaySeconds = 5;
        host().scriptedOfferwall().SetScenario(scenario);
    }
    AdjoeManager& Create() {
        return loop().CreateObject("AdjoeManager").AddComponent<AdjoeManager>();
    }
    ScriptedOfferwall& wall() { return host().scriptedOfferwall(); }
    bool RunUntilState(AdjoeManager& m, InitState s, double seconds = 60) {
        return host().RunUntil([&] { return m.initState() == s; }, seconds);
    }
};

TEST_F(AdjoeManagerTest, TheSdkIsInitialisedOnceAfterTheIdsTheSaveAndTheBackendSession) {
    AdjoeManager& manager = Create();
    // Ten seconds offline must leave the SDK untouched: the manager waits for the user id and does
    // not count its absence as a failed attempt.
    host().RunFor(10);
    EXPECT_EQ(wall().initCalls(), 0) << "no user id yet";
    StartOnline("player-7");
    ASSERT_TRUE(RunUntilInitialized());
    ASSERT_TRUE(RunUntilState(manager, InitState::InitInProgress, 5));
    EXPECT_EQ(wall().initCalls(), 1);
    EXPECT_EQ(wall().lastOptions().userId, "player-7");
    ASSERT_TRUE(RunUntilState(manager, InitState::Initialized));
    EXPECT_TRUE(manager.CanShowOfferwall());
    EXPECT_EQ(OfferwallService::Current().OnAdjoePayoutClaimedDelegate(),
              &manager.OnAdjoePayoutClaimed);
    EXPECT_TRUE(OfferwallService::Current().IsOfferwallInitialized());
    // Ten further minutes without a pause or a failure must not start another initialisation.
    host().RunFor(600);
    EXPECT_EQ(wall().initCalls(), 1);
}

// The onboarding reaches the SDK through the manager: the prize cards' way in opens the
// panel, the permission step opens the offerwall, and the SDK's answer counts on resume.
TEST_F(AdjoeManagerTest, TheOnboardingOpensThroughTheManagerAndAsksItsSdk) {
    // Permission is withheld before the panel opens, so its first step starts as Active and not as
    // already claimed.
    wall().SetUsagePermission(false);
    AdjoeManager& manager = Create();
    StartOnline();
    ASSERT_TRUE(RunUntilState(manager, InitState::Initialized, 120));
    HostObject& canvas = loop().CreateObject("Canvas");
    canvas.rect().sizeDelta = loop().screenSize();
    canvas.AddComponent<Canvas>();
    auto& factory = loop().CreateObject("PopupFactory", &canvas).AddComponent<PopupFactory>();
    AdJoePermissionsPopup& panel = PlaceAdJoePermissionsPopup(factory);
    host().RunFrames(2);

    OfferwallService::Current().OpenAdJoe();
    ASSERT_TRUE(panel.shown());
    ASSERT_EQ(panel.steps[0]->stepState, AdJoePermissionStepState::Active);
    host().Click(panel.steps[0]->activationButton->gameObject());
    host().RunFrames(2);
    EXPECT_EQ(wall().shows(), 1);

    wall().SetUsagePermission(true);
    host().Pause();
    host().Resume();
    // One frame is far below the five-second initialisation delay, so the step has to advance
    // while the manager is still initialising again after the resume.
    host().RunFrames(1);
    EXPECT_EQ(panel.steps[0]->stepState, AdJoePermissionStepState::Claimed);
    EXPECT_EQ(panel.steps[1]->stepState, AdJoePermissionStepState::Active);
}

// Unlike a pause after success, one that falls inside a running initialisation neither resets the
// state nor adds a second SDK call.
TEST_F(AdjoeManagerTest, APauseDuringInitialisationChangesNothing) {
    AdjoeManager& manager = Create();
    StartOnline();
    ASSERT_TRUE(RunUntilState(manager, InitState::InitInProgress, 120));
    host().Pause();
    host().Resume();
    ASSERT_TRUE(RunUntilState(manager, InitState::Initialized));
    EXPECT_EQ(wall().initCalls(), 1);
}

TEST_F(AdjoeManagerTest, EveryResumeInitialisesAgainAndTwoQuickResumesCallTheSdkOnce) {
    AdjoeManager& manager = Create();
    StartOnline();
    ASSERT_TRUE(RunUntilState(manager, InitState::Initialized, 120));
    host().Pause();
    EXPECT_EQ(manager.initState(), InitState::NotInitialized);
    EXPECT_EQ(manager.refreshRewardsState(), RefreshRewardsState::NotRefreshed);
    EXPECT_FALSE(manager.CanShowOfferwall());
    // No time runs between these calls. The first initialisation made one call and the two resumes
    // together may add one more, so the total is 2 and not 3.
    host().Resume();
    host().Pause();
    host().Resume();
    ASSERT_TRUE(RunUntilState(manager, InitState::Initialized));
    EXPECT_EQ(wall().initCalls(), 2);
}

TEST_F(AdjoeManagerTest, AFailedInitialisationIsRetriedAfterThirtySeconds) {
    OfferwallScenario scenario;
    scenario.initDelaySeconds = 1;
    scenario.initFailures = 2;
    wall().SetScenario(scenario);
    AdjoeManager& manager = Create();
    StartOnline();
    ASSERT_TRUE(RunUntilState(manager, InitState::FailedInit, 120));
    const double failedAt = host().now();
    EXPECT_FALSE(manager.RequestOfferwall());
    ASSERT_TRUE(RunUntilState(manager, InitState::Initialized, 120));
    // The clock starts at the first failure, so the first attempt's own second is not counted. Two
    // rounds of 30 s waiting and 1 s answering follow, the first failing and the second
    // succeeding: 62 s in all.
    EXPECT_NEAR(host().now() - failedAt, 2 * 30 + 2 * 1, 0.5);
    EXPECT_EQ(wall().initCalls(), 3);
    EXPECT_TRUE(manager.RequestOfferwall());
    EXPECT_EQ(wall().shows(), 1);
}

}  // namespace
}  // namespace pw
