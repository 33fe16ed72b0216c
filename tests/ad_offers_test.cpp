// Every rewarded-ad offer of the main menu, taken through its own button as a finger takes it,
// against the scripted ad SDK: what the feature is paid for a watched, a closed, an unfilled, an
// interrupted and a late-rewarded video.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/levelup_popup_behaviour.h"
#include "cards/prize_progress.h"
#include "cards/victory_popup_double_behaviour.h"
#include "main_menu_fixture.h"
#include "monetization/ads_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "slots/lucky_slots_machine.h"
#include "testing/service_fakes.h"
#include "ui/popup_factory.h"
#include "ui/simple_popup_behaviour.h"
#include "ui/victory_popup_behaviour.h"
#include "wheel/feature_button.h"
#include "wheel/lucky_spinning_wheel.h"

namespace pw {
namespace {

// The order matters: CaseName uses the numeric value as an index into its list of names, so a new
// viewer needs an entry at the same place there.
enum class Viewer { WatchesWithADoubleTap, ClosesEarly, MeetsNoFill, PausesTheApp, RewardLate };

// The name does double duty. Offer and Paid choose their branch by it, and the tracking reports
// are expected to end in it, as in "show:lucky_spin".
struct Placement {
    const char* name;
    ScreenEnum screen;  // where its offer stands
};

// Two offers share the Cards screen: one is a button on the wheel, the other appears on the
// victory popup after a spin. A name that Offer and Paid do not list is treated as bonus_progress.
const Placement kPlacements[] = {{"double_reward", ScreenEnum::Cards},
                                 {"lucky_spin", ScreenEnum::Cards},
                                 {"lucky_slots", ScreenEnum::LuckySlots},
                                 {"bonus_progress", ScreenEnum::Payouts}};

// Runs one test body for each pair of placement and viewer. Offer finds the button, Paid reads the
// matching counter, and the test compares counter readings taken before and after the click.
class AdOffersTest : public testing::MainMenuFixture,
                     public ::testing::WithParamInterface<std::tuple<Placement, Viewer>> {
  protected:
    // Settle and the pause in mid-video are both computed from this, so the length can change
    // without touching them.
    static constexpr double kVideo = 10;

    void SetUp() override {
        MainMenuFixture::SetUp();
        // Tracking and the ad scenario are in place before the menu starts, so the ad manager
        // meets them from its first request. The start then waits until the manager has registered
        // its callbacks.
        tracking_ = std::make_unique<testing::RecordingTracking>();
        tracking_->mediationReady = true;
        SdkScenario::Ads ads;
        ads.videoSeconds = kVideo;
        host().scriptedAdMediation().SetScenario(ads);
        StartMainMenu("ad offers test, not a secret", [] {
            return AdsManager::exists() && AdsManager::instance()->callbacksRegistered();
        });
        // A fatal assertion inside StartMainMenu ends only that function. Without this check the
        // set-up would go on to use a popup factory that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        PopupFactory::instance()->PopupOpened.Register(this, &AdOffersTest::OnPopupOpened);
    }
    // Counts doubled rewards by the popup that announces them. There is no saved counter for
    // doublings as there is for spins, so Paid reads this one.
    void OnPopupOpened(BasePopup* popup) {
        if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(popup);
            v != nullptr && v->victoryType == VictoryType::AnotherReward) {
            ++doubled_;
        }
    }
    void TearDown() override {
        tracking_.reset();
        MainMenuFixture::TearDown();
    }

    // Presses the confirming button of every popup on screen, newest first.
    void ConfirmPopups() {
        // Confirms one popup per round and reads the list afresh each time, because a press can
        // close one popup and open another. After 20 rounds it gives up without failing; if
        // nothing can be pressed, that is 20 * 0.25 = 5 seconds of waiting.
        for (int round = 0; round < 20; ++round) {
            Button* press = nullptr;
            const auto open = PopupFactory::instance()->activePopups();
            for (auto it = open.rbegin(); it != open.rend() && press == nullptr; ++it) {
                BasePopup* popup = *it;
                // A popup on its way out is still in the list, but pressing it again would confirm
                // nothing new.
                if (popup->hiding()) {
                    continue;
                }
                // The close button is the fallback. The three known popup types replace it with
                // their confirming button, even when that is null, in which case the search moves
                // on to an older popup.
                Button* button = popup->closeButton.get();
                if (auto* v = dynamic_cast<VictoryPopupBehaviour*>(popup)) {
                    button = v->okAction.get();
                } else if (auto* l = dynamic_cast<LevelupPopupBehaviour*>(popup)) {
                    button = l->okAction.get();
                } else if (auto* s = dynamic_cast<SimplePopupBehaviour*>(popup)) {
                    button = s->okAction.get();
                }
                if (button != nullptr && button->interactable &&
                    host().CanPress(button->gameObject())) {
                    press = button;
                }
            }
            // Popups without a usable button may still be animating in, so the round waits a
            // little; an empty list means the work is done.
            if (press == nullptr) {
                if (open.empty()) {
                    return;
                }
                host().RunFor(0.25);
                continue;
            }
            host().Click(press->gameObject());
            host().RunFor(0.5);
        }
    }
    void Open(ScreenEnum screen) {
        HostObject* entry = FeatureEntry(screen);
        ASSERT_NE(entry, nullptr);
        // A running spin has to end before the screen is changed, as leaving the wheel in mid-spin
        // would mix its payment into the next reading.
        ASSERT_TRUE(host().RunUntil([] { return !SpinningWheel::isWheelSpinning; }, 30));
        host().Click(*entry);
        host().RunFor(1);
    }
    // Brings the placement's offer on screen and yields its button once a finger can press it.
    Button* Offer(const Placement& placement) {
        ConfirmPopups();
        Open(placement.screen);
        Button* button = nullptr;
        const std::string name = placement.name;
        if (name == "double_reward") {
            // The doubling offer exists only on a victory popup, so a card is played first. This
            // spin moves the wheel's own counters, which is why callers read Paid after Offer and
            // not before.
            SpinningWheel* wheel = SpinningWheel::instance();
            host().Click(wheel->spinButton->gameObject());
            VictoryPopupDoubleBehaviour* popup = nullptr;
            host().RunUntil(
                [&] {
                    for (BasePopup* p : PopupFactory::instance()->activePopups()) {
                        if (auto* d = dynamic_cast<VictoryPopupDoubleBehaviour*>(p);
                            d != nullptr && !d->hiding()) {
                            // Later entries overwrite earlier ones, so the newest double popup
                            // that is not hiding is the one used.
                            popup = d;
                        }
                    }
                    return popup != nullptr;
                },
                30);
            button = popup != nullptr ? popup->doubleAction.get() : nullptr;
        } else if (name == "lucky_spin") {
            button = SpinningWheel::instance()->secondSpinButton.get();
        } else if (name == "lucky_slots") {
            auto* machine = canvas_->GetComponentInChildren<LuckySlotsMachine>(true);
            // The machine may still be busy with a spin or have its buttons off, so the ad button
            // is looked up once it has come to rest.
            host().RunUntil([&] { return machine->buttonsOn() && !machine->spinning(); }, 30);
            HostObject* ad = machine->gameObject().Find("AdSpinButton");
            button = ad != nullptr ? ad->GetComponent<Button>() : nullptr;
        } else {
            button = canvas_->GetComponentInChildren<PrizeProgress>(true)->watchButton.get();
        }
        // Common last step for all placements: wait up to 30 seconds until the button is enabled
        // and a pointer can reach it. Null covers both a missing button and one that never becomes
        // pressable.
        if (button == nullptr ||
            !host().RunUntil(
                [&] { return button->interactable && host().CanPress(button->gameObject()); },
                30)) {
            return nullptr;
        }
        return button;
    }
    // What the placement has paid so far: doublings, wheel or slots spins, meter steps.
    int Paid(const Placement& placement) const {
        // The counters have different starting points and units, so a single value means little;
        // the test relies on differences. One paid video moves the matching counter by exactly 1.
        const std::string name = placement.name;
        if (name == "double_reward") {
            return doubled_;
        }
        if (name == "lucky_spin") {
            return LuckySpinSaveManager::instance()->GetPlayed();
        }
        if (name == "lucky_slots") {
            return LuckySlotsSaveManager::instance()->GetPlayed();
        }
        return canvas_->GetComponentInChildren<PrizeProgress>(true)->currentIndex;
    }
    // Long enough for the video, the spin it pays and the popups after it.
    void Settle() { host().RunFor(kVideo + 15); }

    std::unique_ptr<testing::RecordingTracking> tracking_;
    int doubled_ = 0;
};

TEST_P(AdOffersTest, AnOfferPaysOnlyForAWatchedVideoAndOnceAndStaysUsable) {
    const auto [placement, viewer] = GetParam();
    ScriptedAdMediation& sdk = host().scriptedAdMediation();
    // Starts from the scenario set in SetUp, so the 10 second video length is kept and just the
    // viewer's behaviour changes.
    SdkScenario::Ads ads = sdk.scenario();
    // Three viewers are expressed through the script: closing early, no fill and a late reward.
    // The double tap and the pause are acted out by the test itself on top of an ordinary watched
    // video.
    ads.viewer = viewer == Viewer::ClosesEarly ? SdkScenario::Ads::Viewer::CloseEarly
                                               : SdkScenario::Ads::Viewer::Watch;
    ads.fill = viewer != Viewer::MeetsNoFill;
    ads.rewardAfterClose = viewer == Viewer::RewardLate;
    ads.clickAtSeconds = 2;
    sdk.SetScenario(ads);
    host().RunFor(2);

    Button* button = Offer(placement);
    ASSERT_NE(button, nullptr) << "the offer cannot be pressed";
    // Baselines are taken after Offer because finding the button can itself play a card and
    // confirm popups. The recorded ad events are cleared for the same reason.
    const int before = Paid(placement);
    const int shows = sdk.rewardedShows();
    tracking_->adEvents.clear();
    host().Click(button->gameObject());
    // Two more taps, one in the same frame and one a frame later. The expectations stay the same
    // as for a single tap: one video shown and one payment.
    if (viewer == Viewer::WatchesWithADoubleTap) {
        host().Click(button->gameObject());
        host().RunFrames(1);
        host().Click(button->gameObject());
    }
    if (viewer == Viewer::PausesTheApp) {
        // Plays 5 of the 10 seconds, then leaves the app paused for 600. If paused time counted
        // towards the video, it would have finished and paid by now; the remaining 5 seconds run
        // during Settle.
        host().RunFor(kVideo / 2);
        host().Pause();
        host().RunFor(600);
        host().Resume();
        host().RunFrames(2);
        EXPECT_EQ(Paid(placement), before) << "the video stood still while the app was away";
    }
    Settle();

    // The double tap, the pause and the late reward all count as watched; just the early close and
    // the missing fill pay nothing.
    const bool watched = viewer != Viewer::ClosesEarly && viewer != Viewer::MeetsNoFill;
    EXPECT_EQ(Paid(placement), before + (watched ? 1 : 0));
    EXPECT_EQ(sdk.rewardedShows(), shows + (viewer == Viewer::MeetsNoFill ? 0 : 1));
    // Every tap that reached the button is a click; a refused one shows nothing more.
    const std::string p = placement.name;
    // Erasing returns how many entries were removed. Extra taps may add clicks, so at least one is
    // required, and what remains can be compared exactly and in order: nothing for no fill, a show
    // for an early close, a show and a finish for a watched video.
    EXPECT_GE(std::erase(tracking_->adEvents, "click:" + p), 1u);
    std::vector<std::string> reports;
    if (viewer != Viewer::MeetsNoFill) {
        reports.push_back("show:" + p);
    }
    if (watched) {
        reports.push_back("finish:" + p);
    }
    EXPECT_EQ(tracking_->adEvents, reports);
    EXPECT_EQ(AdsManager::instance()->rewardedPlayState(), RewardedVideoAd::PlayState::NotPlaying);
    // Another 30 seconds would bring out a second payment that arrives late, for instance from a
    // reward reported after the close.
    host().RunFor(30);
    EXPECT_EQ(Paid(placement), before + (watched ? 1 : 0)) << "paid once only";

    // The feature takes the next offer, which a watched video pays.
    sdk.SetScenario({});
    host().RunFor(2);
    Button* again = Offer(placement);
    ASSERT_NE(again, nullptr) << "the offer is gone after the first";
    // Read anew, since Offer may have played another card since the last reading.
    const int next = Paid(placement);
    host().Click(again->gameObject());
    // The default scenario has its own video length rather than kVideo, so Settle does not apply
    // and a generous fixed time is used.
    host().RunFor(45);
    EXPECT_EQ(Paid(placement), next + 1);
}

// GoogleTest accepts letters, digits and underscores in these names, and they must be unique. The
// placement's own underscores are dropped so that the one left separates the two parts:
// double_reward with an early close becomes doublereward_ClosedEarly.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Placement, Viewer>>& info) {
    static const char* const viewers[] = {"WatchedWithADoubleTap", "ClosedEarly", "NoFill",
                                          "PausedDuringTheVideo", "RewardedAfterTheClose"};
    std::string name = std::get<0>(info.param).name;
    std::erase(name, '_');
    return name + "_" + viewers[static_cast<int>(std::get<1>(info.param))];
}

// Four placements times five viewers give 20 cases. A new row in kPlacements joins by itself,
// while a new viewer has to be added to this list too.
INSTANTIATE_TEST_SUITE_P(
    EveryPlacement, AdOffersTest,
    ::testing::Combine(::testing::ValuesIn(kPlacements),
                       ::testing::Values(Viewer::WatchesWithADoubleTap, Viewer::ClosesEarly,
                                         Viewer::MeetsNoFill, Viewer::PausesTheApp,
                                         Viewer::RewardLate)),
    CaseName);

}  // namespace
}  // namespace pw
