/*
 * Runs the ads manager against a scripted mediation SDK with real popups and recorded tracking,
 * and checks what each offer pays, shows and reports. The fixture counts completed callbacks in
 * paid_ and closed ones in closed_. Time is simulated: a video lasts thirty seconds, so waits just
 * above that let one finish, and short waits of about two seconds let the next one load. A second
 * fixture uses the test backend to check that a rewarded ad credits the vault once.
 */
#include "monetization/ads_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/online_fixture.h"
#include "testing/service_fakes.h"
#include "ui/ad_popups.h"
#include "ui/blocking_popup_behaviour.h"
#include "ui/popup_test_fixture.h"
#include "ui/simple_popup_behaviour.h"

namespace pw {
namespace {

// All four placements go through the same offer path, so the double-tap test repeats its checks
// for each of them.
const char* const kPlacements[] = {"lucky_spin", "lucky_slots", "double_reward", "bonus_progress"};

class AdsManagerTest : public testing::PopupFixture {
  protected:
    void SetUp() override {
        PopupFixture::SetUp();
        factory_ = &CreateFactory();
        tracking_ = std::make_unique<testing::RecordingTracking>();
        // Mediation counts as ready by default, so a started manager registers straight away. A
        // test that needs the waiting phase clears this flag before Start.
        tracking_->mediationReady = true;
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the recorder was created after the base
        // fixture and goes before it.
        tracking_.reset();
        PopupFixture::TearDown();
    }
    // The SDK under `ads`, and the manager once it has registered with it.
    AdsManager& Start(SdkScenario::Ads ads = {}) {
        // The scenario is set before the manager exists, so that its very first load already
        // follows it. The half second beyond the load time leaves room for registration.
        host().scriptedAdMediation().SetScenario(ads);
        loop().CreateObject("AdsManager").AddComponent<AdsManager>();
        host().RunFor(ads.loadSeconds + 0.5);
        return *AdsManager::instance();
    }
    // Watches `placement`; counts what the feature got.
    void Watch(const std::string& placement) {
        AdsManager::instance()->WatchRewardedAdWithAction(
            placement, [this] { ++paid_; }, [this] { ++closed_; });
    }
    BlockingPopupBehaviour* WaitingPopup() const { return Open<BlockingPopupBehaviour>(); }
    SimplePopupBehaviour* ErrorPopup() const { return Open<SimplePopupBehaviour>(); }
    // Finds the first active popup of the given type. One that is already hiding counts as closed,
    // so tests need not wait for its closing animation.
    template <class T>
    T* Open() const {
        for (BasePopup* popup : factory_->activePopups()) {
            if (auto* typed = dynamic_cast<T*>(popup); typed != nullptr && !typed->hiding()) {
                return typed;
            }
        }
        return nullptr;
    }

    PopupFactory* factory_ = nullptr;
    std::unique_ptr<testing::RecordingTracking> tracking_;
    int paid_ = 0, closed_ = 0;
};

TEST_F(AdsManagerTest, AWatchedAdPaysItsPlacementOnceAcrossADoubleTap) {
    for (const char* placement : kPlacements) {
        SCOPED_TRACE(placement);
        // The manager is created in the first round and kept for the later ones, which also shows
        // that one offer leaves nothing behind for the next. The counters and events are therefore
        // reset in each round.
        if (!AdsManager::exists()) {
            Start();
        }
        paid_ = closed_ = 0;
        tracking_->adEvents.clear();
        Watch(placement);
        Watch(placement);  // the second tap while the first video is under way
        host().RunFrames(2);
        ASSERT_NE(WaitingPopup(), nullptr);
        EXPECT_EQ(WaitingPopup()->description->text, "Please wait for the ad to be loaded...");
        ASSERT_NE(ErrorPopup(), nullptr) << "the second tap is told to try again later";
        EXPECT_EQ(ErrorPopup()->description->text,
                  "Cannot show an ad at this moment. Try again later");
        // One second lets the popup finish appearing before its button is pressed.
        host().RunFor(1);
        Press(*ErrorPopup()->okAction.get());
        host().RunFor(30);
        EXPECT_EQ(paid_, 1);
        // A watched video reports its close as well as its reward, so both counters reach 1. The
        // refused second tap calls neither callback and adds nothing.
        EXPECT_EQ(closed_, 1);
        EXPECT_EQ(WaitingPopup(), nullptr);
        // The second click has no show after it because that request was refused, and the single
        // finish belongs to the first video.
        EXPECT_EQ(tracking_->adEvents,
                  (std::vector<std::string>{
                      std::string("click:") + placement, std::string("show:") + placement,
                      std::string("click:") + placement, std::string("finish:") + placement}));
        // Durations are in milliseconds: the thirty-second video gives 30000, with 200 allowed for
        // frame steps.
        EXPECT_NEAR(static_cast<double>(tracking_->adDurations.back()), 30000, 200);
        host().RunFor(2);  // the next video loads
    }
}

TEST_F(AdsManagerTest, AClosedOrUnfilledAdPaysNothingAndTheNextOfferStillWorks) {
    struct Case {
        const char* name;
        SdkScenario::Ads ads;
        // Whether the offer is accepted at all. An accepted one shows the waiting popup even if
        // the video then fails to show; a refused one gets the error popup instead.
        bool waitingShown;
    };
    SdkScenario::Ads closeEarly;
    closeEarly.viewer = SdkScenario::Ads::Viewer::CloseEarly;
    SdkScenario::Ads noFill;
    noFill.fill = false;
    SdkScenario::Ads showFails;
    showFails.showFails = true;
    const Case cases[] = {{"closed early", closeEarly, true},
                          {"no fill", noFill, false},
                          {"show fails", showFails, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!AdsManager::exists()) {
            Start(c.ads);
        } else {
            // Later cases change the scenario under the living manager, and the two seconds give
            // it time to act on the new one.
            host().scriptedAdMediation().SetScenario(c.ads);
            host().RunFor(2);
        }
        paid_ = closed_ = 0;
        Watch("double_reward");
        // Checked without running a frame, since the waiting popup is opened inside the request
        // itself.
        EXPECT_EQ(WaitingPopup() != nullptr, c.waitingShown);
        // Longer than a whole video, so a payment that came late would show up in the counter.
        host().RunFor(40);
        EXPECT_EQ(paid_, 0);
        EXPECT_EQ(WaitingPopup(), nullptr);
        // Only a refused offer leaves this popup, and it is dismissed so that the next offer
        // starts with a clear screen.
        if (ErrorPopup() != nullptr) {
            EXPECT_FALSE(c.waitingShown) << "refused offers only";
            Press(*ErrorPopup()->okAction.get());
            host().RunFor(1);
        }
        EXPECT_EQ(AdsManager::instance()->rewardedPlayState(),
                  RewardedVideoAd::PlayState::NotPlaying);
        // Usable again: a filled, watched video pays.
        host().scriptedAdMediation().SetScenario({});
        host().RunFor(2);
        paid_ = 0;
        Watch("double_reward");
        // One second more than the video's length, enough for its reward to arrive.
        host().RunFor(31);
        EXPECT_EQ(paid_, 1);
    }
}

// Covers the reversed order of reports: the close stores the watch time and removes the popup,
// then the reward finds the offer still unpaid and pays it.
TEST_F(AdsManagerTest, ARewardReportedAfterTheCloseStillPaysOnce) {
    SdkScenario::Ads late;
    late.rewardAfterClose = true;
    Start(late);
    Watch("lucky_spin");
    host().RunFor(30);
    // A few extra frames let the reward follow the close, which comes at the thirty-second mark.
    host().RunFrames(3);
    EXPECT_EQ(paid_, 1);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(WaitingPopup(), nullptr) << "the popup closed with the ad, before the reward";
    // The further five seconds would reveal a second payment for the same video.
    host().RunFor(5);
    EXPECT_EQ(paid_, 1);
}

// Ten seconds are watched before the pause and 21 after it, 31 in all, which is just enough to
// finish the video. The 600 seconds away must not count towards it.
TEST_F(AdsManagerTest, APauseDuringTheVideoHoldsItAndItPaysOnceAfterTheResume) {
    AdsManager& ads = Start();
    Watch("lucky_slots");
    host().RunFor(10);
    host().Pause();
    host().RunFor(600);  // far longer than the video
    host().Resume();
    host().RunFrames(2);
    EXPECT_EQ(paid_, 0) << "the video stood still while the app was away";
    EXPECT_NE(WaitingPopup(), nullptr);
    host().RunFor(21);
    EXPECT_EQ(paid_, 1);
    EXPECT_EQ(ads.rewardedPlayState(), RewardedVideoAd::PlayState::NotPlaying);
    // The manager passes on one pause and one resume, in that order; the SDK needs both to hold
    // the video and continue it.
    EXPECT_EQ(host().scriptedAdMediation().pauseNotifications(), (std::vector<bool>{true, false}));
    host().RunFor(60);
    EXPECT_EQ(paid_, 1);
}

TEST_F(AdsManagerTest, NothingIsRequestedBeforeMediationIsReady) {
    // Cleared before Start, so the manager's routine stays in its wait and the ad objects are not
    // registered.
    tracking_->mediationReady = false;
    AdsManager& ads = Start();
    EXPECT_FALSE(ads.callbacksRegistered());
    Watch("lucky_spin");
    host().RunFor(40);
    EXPECT_EQ(paid_, 0);
    EXPECT_NE(ErrorPopup(), nullptr);
    // The refusal has to come before the SDK is asked to show anything, so its show counter stays
    // at zero.
    EXPECT_EQ(host().scriptedAdMediation().rewardedShows(), 0);
    tracking_->mediationReady = true;
    // Two frames suffice for the waiting routine to see the flag and register; the manager need
    // not be created again.
    host().RunFrames(2);
    EXPECT_TRUE(ads.callbacksRegistered());
    EXPECT_EQ(ads.interstitialPlayState(), InterstitalVideos::PlayState::NotPlaying);
}

// Walks the banner from CanRequest through RequestInProgress to ActiveBanner and back, comparing
// the manager's state with what the SDK really shows.
TEST_F(AdsManagerTest, TheBannerFollowsItsStates) {
    AdsManager& ads = Start();
    EXPECT_EQ(ads.GetBannerState(), BannerState::CanRequest);
    ads.ShowBanner();
    EXPECT_EQ(ads.GetBannerState(), BannerState::RequestInProgress);
    ads.ShowBanner();  // ignored while loading
    host().RunFor(2);
    EXPECT_EQ(ads.GetBannerState(), BannerState::ActiveBanner);
    EXPECT_TRUE(host().scriptedAdMediation().bannerShown());
    ads.HideBanner();
    EXPECT_EQ(ads.GetBannerState(), BannerState::CanRequest);
    EXPECT_FALSE(host().scriptedAdMediation().bannerShown());
    // One that finishes loading after it was hidden goes at once.
    ads.ShowBanner();
    ads.HideBanner();
    // By now the load would have completed, so a banner that came up in spite of the hide would be
    // seen here.
    host().RunFor(2);
    EXPECT_EQ(ads.GetBannerState(), BannerState::CanRequest);
    EXPECT_FALSE(host().scriptedAdMediation().bannerShown());
}

TEST_F(AdsManagerTest, AnInterstitialRunsItsCallbackOnceAndTheNextOneLoads) {
    AdsManager& ads = Start();
    // Leaves time for the interstitial to load, since a request made before that would be refused.
    host().RunFor(2);
    int finished = 0;
    EXPECT_TRUE(ads.RequestInterstial([&] { ++finished; }));
    EXPECT_FALSE(ads.RequestInterstial([&] { ++finished; })) << "one under way";
    host().RunFor(31);
    // The refused request's callback adds to the same counter, so a value of 1 proves that it was
    // dropped and not queued behind the first.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ads.interstitialPlayState(), InterstitalVideos::PlayState::NotPlaying);
    host().RunFor(2);
    EXPECT_TRUE(ads.RequestInterstial([&] { ++finished; }));
}

TEST_F(AdsManagerTest, ThePlaceholderAndPreVideoPopupsRunTheirActionsOnce) {
    int finished = 0, early = 0;
    auto* placeholder = factory_->ShowAdPlaceholder([&] { ++finished; }, [&] { ++early; });
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->description->text, "This is an ad placeholder.");
    host().RunFor(1);
    Press(*placeholder->finish.get());
    // The second press comes while the popup is already finishing and must not run the action
    // again.
    Press(*placeholder->finish.get());
    host().RunFor(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(early, 0);

    int yes = 0, no = 0;
    auto* ask = factory_->ShowPreVideoPopup(
        "Watch a video?", [&] { ++yes; }, [&] { ++no; });
    ASSERT_NE(ask, nullptr);
    Press(*ask->yesAction.get());  // locked while it appears
    // The press made during the appearance is discarded and not kept for later: after the wait
    // only the no button is pressed, and only its counter moves.
    EXPECT_EQ(yes, 0);
    host().RunFor(1);
    Press(*ask->noAction.get());
    host().RunFor(1);
    EXPECT_EQ(no, 1);

    int watch = 0;
    auto* offer = factory_->ShowNotEnoughDollarsPopup([&] { ++watch; });
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->description->text, "Do you want to watch a video to get a pack of cards?");
    // The ad button starts out disabled and can be pressed once the popup has appeared, hence the
    // second of waiting before the press.
    EXPECT_FALSE(offer->adAction->interactable);
    host().RunFor(1);
    Press(*offer->adAction.get());
    EXPECT_EQ(watch, 1);
}

// The impression credit on the real backend: each rewarded ad books into the vault once.
class AdImpressionTest : public testing::OnlineFixture {};

// Compares the vault before and after each kind of offer, reading the balance from the server, so
// that a credit booked twice or only on the client would be noticed.
TEST_F(AdImpressionTest, EachRewardedAdCreditsTheVaultExactlyOnce) {
    StartOnline();
    ASSERT_TRUE(RunUntilInitialized());
    loop().CreateObject("AdsManager").AddComponent<AdsManager>();
    // Gives the manager time to register and load its first video before the offer is made.
    host().RunFor(2);
    const auto vaultOnServer = [this] {
        return CallJson("GET", "/wallet/v1/vault/balance")["amount"].get<std::int32_t>();
    };
    const std::int32_t before = vaultOnServer();
    int paid = 0;
    AdsManager& ads = *AdsManager::instance();
    // The closed callback is left empty here, so the close handler also has to cope with a missing
    // one.
    ads.WatchRewardedAdWithAction("double_reward", [&] { ++paid; }, {});
    ads.WatchRewardedAdWithAction("double_reward", [&] { ++paid; }, {});  // refused
    host().RunFor(35);
    // The size of one credit is measured and not assumed. It must be above zero, or the later
    // comparisons with it would hold even if nothing were booked.
    const std::int32_t one = vaultOnServer() - before;
    ASSERT_GT(one, 0);
    // The client's own balance must match the server's after the credit, without a restart.
    EXPECT_EQ(online().VaultAmount(), before + one);

    // A closed ad books nothing; a second watched one books the same once more.
    SdkScenario::Ads closeEarly;
    closeEarly.viewer = SdkScenario::Ads::Viewer::CloseEarly;
    host().scriptedAdMediation().SetScenario(closeEarly);
    host().RunFor(2);
    ads.WatchRewardedAdWithAction("lucky_spin", [&] { ++paid; }, {});
    host().RunFor(10);
    EXPECT_EQ(vaultOnServer(), before + one);
    host().scriptedAdMediation().SetScenario({});
    host().RunFor(2);
    ads.WatchRewardedAdWithAction("bonus_progress", [&] { ++paid; }, {});
    host().RunFor(35);
    // Of the four offers the first and the last pay; the refused one and the one closed early do
    // not. The vault therefore ends exactly two credits above its starting value.
    EXPECT_EQ(paid, 2);
    EXPECT_EQ(vaultOnServer(), before + 2 * one);
}

}  // namespace
}  // namespace pw
