/*
 * Drives the onboarding panel through real taps, currency notifications and pause and resume, with
 * fake offerwall, wallet and tracking services behind it. The base fixture stores a reward sheet
 * and places the panel under a factory; the bonus fixture starts at the last step and holds back
 * the wallet's answer until a test gives it. Tests check step states, saved flags, reported events
 * and transfers together, since one refresh can change several of them.
 */
#include "ui/adjoe_permissions_popup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "economy/csv_loader.h"
#include "ui/popup_test_fixture.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

using State = AdJoePermissionStepState;
using ::testing::ElementsAre;

// Unless a test says otherwise, the offerwall can be shown and the permission is not granted, so a
// new save starts at the first step.
class AdJoePermissionsPopupTest : public testing::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Stored before any panel exists, because the panel starts loading its rewards as soon as
        // it is enabled. Vouchers add up to 5000 and coins to 30.
        CSVLoader::Store(AdJoePermissionsPopup::rewardsSheet,
                         CSVLoader::ParseCsv("COINS,VOUCHERS\n0,1000\n0,2000\n30,2000\n"));
        offerwall.canShow = true;
        offerwall.permission = false;
    }

    // The main menu's canvas with the factory, the onboarding panel placed under it.
    AdJoePermissionsPopup& Build(SaveObject save = SaveObject::CreateNew()) {
        LoadShell(std::move(save));
        // Wallet and vault make a starting total of 1100 vouchers.
        wallet.wallet = 100;
        wallet.vault = 1000;
        HostObject& canvas = loop().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        HostObject& object = loop().CreateObject("PopupFactory", &canvas);
        // Switched off while the component is added and given its victory popup, so the factory is
        // not enabled half set up.
        object.SetActive(false);
        auto& factory = object.AddComponent<PopupFactory>();
        factory.allVictoryRefs = {&BuildVictoryPopup(object, VictoryType::Standard)};
        object.SetActive(true);
        AdJoePermissionsPopup& popup = PlaceAdJoePermissionsPopup(factory);
        factory_ = &factory;
        // Gives the reward sheet's loading routine frames to run before a test reads the rewards.
        host().RunFrames(2);
        return popup;
    }

    std::vector<State> States(const AdJoePermissionsPopup& popup) const {
        std::vector<State> out;
        for (const auto& step : popup.steps) {
            out.push_back(step->stepState);
        }
        return out;
    }
    SaveObject& Save() { return *SaveManager::instance()->saveObject(); }
    // Checks first that the button can really be pressed, so a step hidden under something else
    // fails here instead of passing through a direct call.
    void Tap(const AdJoePermissionsPopup& popup, int step) {
        Button& button = *popup.steps[step]->activationButton.get();
        ASSERT_TRUE(host().CanPress(button.gameObject())) << "step " << step << " is covered";
        host().Click(button.gameObject());
        host().RunFrames(2);
    }
    // Sets the wallet's balance and announces a change. The announced amount of 1 has no effect on
    // the panel, which reads the balances again.
    void VouchersChanged(std::int32_t wallet) {
        this->wallet.wallet = wallet;
        GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Voucher, 1));
        host().RunFrames(1);
    }
    // The simple popups now open, by their text.
    std::vector<std::string> Messages() const { return testing::SimplePopupTexts(*factory_); }

    testing::FakeOfferwall offerwall;
    PopupFactory* factory_ = nullptr;
};

TEST_F(AdJoePermissionsPopupTest, FreshSaveActivatesOnlyThePermissionStepAndClosingSaysSkipped) {
    AdJoePermissionsPopup& popup = Build();
    EXPECT_FALSE(popup.shown());
    factory_->OpenAdJoe();
    EXPECT_TRUE(popup.shown());
    EXPECT_THAT(States(popup), ElementsAre(State::Active, State::Inactive, State::Inactive));
    EXPECT_THAT(popup.voucherRewards, ElementsAre(1000, 2000, 2000));
    EXPECT_EQ(popup.steps[1]->valueTexts[0]->text, "<sprite index=0>2000");
    // Only the active step can be tapped.
    EXPECT_FALSE(popup.steps[1]->activationButton->interactable);
    EXPECT_THAT(tracking.adjoeEvents, ElementsAre("permissionShow"));

    // Found by object names, so renaming the content or the close button in the builder breaks
    // this lookup.
    host().Click(*popup.gameObject().Find("Content/MainPanel/CloseButton"));
    host().RunFrames(1);
    EXPECT_FALSE(popup.shown());
    EXPECT_THAT(tracking.adjoeEvents, ElementsAre("permissionShow", "permissionClose:skipped"));
}

TEST_F(AdJoePermissionsPopupTest, PermissionGrantedInTheOfferwallShowsOnResume) {
    AdJoePermissionsPopup& popup = Build();
    factory_->OpenAdJoe();
    Tap(popup, 0);
    EXPECT_EQ(offerwall.requests, 1);
    // Opening the offerwall proves nothing yet: the step stays active until the permission is
    // reported as granted.
    EXPECT_EQ(States(popup)[0], State::Active);

    offerwall.permission = true;  // granted in the offerwall's own dialog
    host().Pause();
    host().Resume();
    host().RunFrames(1);
    EXPECT_THAT(States(popup), ElementsAre(State::Claimed, State::Active, State::Inactive));
    EXPECT_TRUE(Save().isFtueStepRewardCollected[0]);
}

TEST_F(AdJoePermissionsPopupTest, PlaytimeStepWaitsForMoreVouchersThanWhenTheOfferwallOpened) {
    offerwall.permission = true;
    AdJoePermissionsPopup& popup = Build();
    factory_->OpenAdJoe();
    EXPECT_THAT(States(popup), ElementsAre(State::Claimed, State::Active, State::Inactive));

    // Vouchers earned before the offerwall was opened from the step do not count.
    VouchersChanged(400);
    // The total is now 1000 + 400 = 1400, but no starting amount has been noted, so there is
    // nothing to compare it with.
    EXPECT_EQ(States(popup)[1], State::Active);
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, -1);

    Tap(popup, 1);
    EXPECT_EQ(offerwall.requests, 1);
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, 1400);
    Tap(popup, 1);  // a second visit keeps the first amount and reports the first visit once
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, 1400);
    EXPECT_THAT(tracking.adjoeEvents, ElementsAre("permissionShow", "ftue1stOfferwall",
                                                  "offerwallOpen:adjoe", "offerwallOpen:adjoe"));

    VouchersChanged(400);
    // The total equals the noted 1400, and the step needs strictly more.
    EXPECT_EQ(States(popup)[1], State::Active);
    EXPECT_FALSE(Save().isFtueStepRewardCollected[1]);

    const int savesBefore = SaveManager::instance()->saveCounter;
    // One voucher more makes 1401, the smallest total that completes the step.
    VouchersChanged(401);
    EXPECT_THAT(States(popup), ElementsAre(State::Claimed, State::Claimed, State::Active));
    EXPECT_TRUE(Save().isFtueStepRewardCollected[1]);
    // Completion stores the total less one, which here is the same 1400.
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, 1400);
    EXPECT_GT(SaveManager::instance()->saveCounter, savesBefore);
    EXPECT_TRUE(wallet.transfers.empty()) << "only the bonus step moves vouchers";
}

TEST_F(AdJoePermissionsPopupTest, UnknownBalancesNeitherRememberNorCompleteThePlaytimeStep) {
    offerwall.permission = true;
    AdJoePermissionsPopup& popup = Build();
    // A negative part makes the whole sum unknown, even though the vault still holds 1000.
    wallet.wallet = -1;  // not read from the backend yet
    factory_->OpenAdJoe();
    Tap(popup, 1);
    EXPECT_EQ(offerwall.requests, 1);
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, -1);

    VouchersChanged(100);  // the balance arrives: nothing was earned since the visit
    // The total is known again at 1100, but the first tap could note nothing, so the step waits
    // for another visit.
    EXPECT_EQ(States(popup)[1], State::Active);
    Tap(popup, 1);
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, 1100);
}

TEST_F(AdJoePermissionsPopupTest, WithoutAnOfferwallTheStepsOnlyRefresh) {
    offerwall.canShow = false;
    AdJoePermissionsPopup& popup = Build();
    factory_->OpenAdJoe();
    Tap(popup, 0);
    EXPECT_EQ(offerwall.requests, 0);
    EXPECT_EQ(States(popup)[0], State::Active);

    offerwall.permission = true;
    // With no offerwall to open, the tap refreshes, and that refresh finds the permission.
    Tap(popup, 0);
    EXPECT_THAT(States(popup), ElementsAre(State::Claimed, State::Active, State::Inactive));
    Tap(popup, 1);
    EXPECT_EQ(offerwall.requests, 0);
    EXPECT_EQ(Save().voucherAmountBeforeOfferWall, 1100) << "the amount is noted all the same";
    // The notice about a missing offerwall belongs to opening a finished onboarding, not to
    // tapping a step.
    EXPECT_TRUE(Messages().empty());
}

// Starts with the first two steps collected and lets a test decide when and how the wallet
// answers.
class AdJoeBonusTest : public AdJoePermissionsPopupTest {
  protected:
    AdJoePermissionsPopup& BuildAtBonus() {
        offerwall.permission = true;
        SaveObject save = SaveObject::CreateNew();
        save.isFtueStepRewardCollected = {true, true, false};
        save.voucherAmountBeforeOfferWall = 10;
        AdJoePermissionsPopup& popup = Build(std::move(save));
        // Keeps the callback instead of calling it, which leaves the claim running until Answer is
        // called.
        wallet.transfer = [this](std::int32_t, std::function<void(bool)> done, VaultTransferType) {
            pending_ = std::move(done);
        };
        factory_->OpenAdJoe();
        return popup;
    }
    void Answer(bool ok) {
        ASSERT_TRUE(pending_);
        // Taken out before the call, so each answer is given once and an Answer without a new
        // transfer fails the assertion above.
        auto done = std::move(pending_);
        pending_ = nullptr;
        done(ok);
        host().RunFrames(2);
    }
    std::function<void(bool)> pending_;
};

TEST_F(AdJoeBonusTest, BonusMovesTheThreeRewardsOnceAndShowsThem) {
    AdJoePermissionsPopup& popup = BuildAtBonus();
    EXPECT_THAT(States(popup), ElementsAre(State::Claimed, State::Claimed, State::Active));
    Tap(popup, 2);
    // Called directly, so it is the method's own guard that must stop the second claim, not the
    // button.
    popup.ClaimWelcomeBonus();  // a second tap while the transfer runs
    ASSERT_EQ(wallet.transfers.size(), 1u);
    // 1000 + 2000 + 2000: the bonus pays the rewards of all three steps, not just the last one.
    EXPECT_EQ(wallet.transfers[0].first, 5000);
    EXPECT_EQ(wallet.transfers[0].second, VaultTransferType::FromWelcomeBonus);
    EXPECT_TRUE(popup.shown()) << "the panel stays until the transfer answers";

    Answer(true);
    VictoryPopupBehaviour* victory = factory_->victoryPopup(VictoryType::Standard);
    ASSERT_NE(victory, nullptr);
    EXPECT_TRUE(victory->gameObject().activeSelf());
    ASSERT_EQ(victory->rewards.size(), 2u);
    EXPECT_EQ(victory->rewards[0].currency, Currency::Voucher);
    EXPECT_EQ(victory->rewards[0].value, 5000);
    EXPECT_EQ(victory->rewards[1].currency, Currency::Coin);
    // Coins of 0 + 0 + 30 from the sheet.
    EXPECT_EQ(victory->rewards[1].value, 30);
    EXPECT_FALSE(popup.shown());
    EXPECT_THAT(Save().isFtueStepRewardCollected, ElementsAre(true, true, true));
    EXPECT_EQ(tracking.adjoeEvents.back(), "permissionClose:granted");

    // The transfer is over by now, so it is the saved flag that turns this claim away.
    popup.ClaimWelcomeBonus();
    EXPECT_EQ(wallet.transfers.size(), 1u) << "the bonus is collected once";
}

TEST_F(AdJoeBonusTest, RefusedTransferShowsNoRewardAndLeavesTheStepOpen) {
    AdJoePermissionsPopup& popup = BuildAtBonus();
    Tap(popup, 2);
    Answer(false);
    VictoryPopupBehaviour* victory = factory_->victoryPopup(VictoryType::Standard);
    EXPECT_FALSE(victory->gameObject().activeSelf());
    EXPECT_THAT(Messages(), ElementsAre("The bonus could not be collected right now.\n\nPlease "
                                        "try again later."));
    // The flag was set when the claim began, so this shows that the refusal took it back.
    EXPECT_FALSE(Save().isFtueStepRewardCollected[2]);
    EXPECT_TRUE(popup.shown());
    EXPECT_EQ(States(popup)[2], State::Active);

    popup.ClaimWelcomeBonus();
    // Both guards must have been released for a second transfer to start.
    EXPECT_EQ(wallet.transfers.size(), 2u) << "it can be claimed again";
}

TEST_F(AdJoeBonusTest, FinishedOnboardingOpensTheOfferwallOrSaysItCannot) {
    SaveObject save = SaveObject::CreateNew();
    save.isFtueStepRewardCollected = {true, true, true};
    AdJoePermissionsPopup& popup = Build(std::move(save));
    factory_->OpenAdJoe();
    EXPECT_FALSE(popup.shown());
    EXPECT_EQ(offerwall.requests, 1);
    // The panel was never shown, so there is no show event, yet the close is reported all the
    // same.
    EXPECT_THAT(tracking.adjoeEvents, ElementsAre("click", "permissionClose:granted"));

    offerwall.canShow = false;
    factory_->OpenAdJoe();
    // Still the one request from before: this opening ends in a message instead.
    EXPECT_EQ(offerwall.requests, 1);
    EXPECT_THAT(Messages(), ElementsAre("Cannot show offerwall."));
    EXPECT_EQ(tracking.adjoeEvents.back(), "permissionClose:granted");

    // Later currency changes leave the hidden panel alone.
    const std::size_t events = tracking.adjoeEvents.size();
    // The refresh finds all flags set but the panel hidden, so it must not report another close.
    VouchersChanged(500);
    EXPECT_EQ(tracking.adjoeEvents.size(), events);
}

}  // namespace
}  // namespace pw
