// The headless player's walk through the offerwall onboarding: each step tapped on the screen
// as a person would, with the offerwall stand-in as the partner apps.
#include <string>

#include "app/headless_player.h"
#include "core/global_callbacks.h"
#include "host/headless/scripted_offerwall.h"
#include "online/online_manager.h"
#include "persistence/save_manager.h"
#include "ui/adjoe_permissions_popup.h"
#include "ui/popup_factory.h"
#include "wheel/feature_button.h"

namespace pw::app {
namespace {

const char* StateName(AdJoePermissionStepState state) {
    switch (state) {
        case AdJoePermissionStepState::Inactive:
            return "inactive";
        case AdJoePermissionStepState::Active:
            return "active";
        case AdJoePermissionStepState::Claimed:
            return "claimed";
    }
    return "";
}

AdJoePermissionsPopup* Panel() {
    PopupFactory* factory = PopupFactory::instance();
    return factory != nullptr ? factory->AdJoePermissionPopup.get() : nullptr;
}

// Fields depend on what exists at the moment: without the panel `steps` is an empty array, a
// missing step is "", and `wallet`, `vault` and `remembered` are left out when their manager or
// save is not there.
nlohmann::ordered_json Line(const std::string& step) {
    nlohmann::ordered_json line = {{"event", "onboarding"}, {"step", step}};
    nlohmann::ordered_json states = nlohmann::ordered_json::array();
    if (AdJoePermissionsPopup* panel = Panel()) {
        for (const auto& ref : panel->steps) {
            states.push_back(ref ? StateName(ref->stepState) : "");
        }
    }
    line["steps"] = states;
    if (const OnlineManager* online = OnlineManager::instance()) {
        line["wallet"] = online->WalletAmount();
        line["vault"] = online->VaultAmount();
    }
    if (SaveManager* saves = SaveManager::instance(); saves && saves->saveObject()) {
        line["remembered"] = saves->saveObject()->voucherAmountBeforeOfferWall;
    }
    return line;
}

}  // namespace

void HeadlessPlayer::PrepareOnboarding(OfferwallScenario& scenario) const {
    // The walk begins without the permission so that its first step has something to grant;
    // WalkOnboarding sets it again for a save that already collected that step. With
    // offerwallMinutes at 0 a visit lasts 10 minutes, with 25 it lasts 25.
    scenario.usagePermission = false;
    scenario.playMinutes = options_.offerwallMinutes > 0 ? options_.offerwallMinutes : 10;
}

bool HeadlessPlayer::TapWhenReachable(HostObject& target, const std::string& what,
                                      std::string* why) {
    // Popups in the way are confirmed while waiting, for up to 60 virtual seconds. `why` is
    // written only on failure.
    if (!ConfirmPopupsUntil([&] { return host_->CanPress(target); }, 60)) {
        *why = what + " cannot be pressed";
        return false;
    }
    host_->Click(target);
    // Gives the game two frames to act on the click before the caller looks at the result.
    host_->RunFrames(2);
    return true;
}

// The player leaves for the offerwall and comes back once it has closed: the app goes to the
// background and returns, as on a phone.
bool HeadlessPlayer::ComeBackFromOfferwall(std::string* why) {
    ScriptedOfferwall& offerwall = host_->scriptedOfferwall();
    const double playSeconds = offerwall.scenario().playMinutes * 60.0;
    // Waits for open bookings too, because the caller reads the booked total right after and would
    // miss one still on its way. The limit is the visit plus two minutes: 10 minutes of play make
    // 600 + 120 = 720 virtual seconds.
    if (!host_->RunUntil([&] { return !offerwall.showing() && offerwall.bookingsInFlight() == 0; },
                         playSeconds + 120)) {
        *why = "the player did not come back from the offerwall";
        return false;
    }
    host_->Pause();
    host_->Resume();
    host_->RunFor(1);
    return true;
}

// Back from a visit that started when `paid` vouchers had come from the offerwall and `booked`
// had been booked: waits until the game has collected what the visit earned.
bool HeadlessPlayer::CollectOfferwallVisit(std::int64_t paid, std::int64_t booked,
                                           std::string* why) {
    ScriptedOfferwall& offerwall = host_->scriptedOfferwall();
    const auto wallet = [] {
        const OnlineManager* online = OnlineManager::instance();
        return online != nullptr ? online->WalletAmount() : -1;
    };
    // Read before the return, so a reward that arrives while the player comes back still counts as
    // growth.
    const std::int64_t walletBefore = wallet();
    if (!ComeBackFromOfferwall(why)) {
        return false;
    }
    // The booked total runs over the whole session: with 100 booked before the visit and 130 now,
    // this visit earned 30.
    const std::int64_t earned = offerwall.booked() - booked;
    // The pending-reward pass looks again after a growing pause (2 min, 4 min, ...), and the
    // reward then moves from the vault into the wallet.
    if (earned > 0 && !ConfirmPopupsUntil(
                          [&] {
                              return OfferwallVouchersPaid() - paid >= earned &&
                                     wallet() >= walletBefore + earned;
                          },
                          4 * 3600.0)) {
        *why = "the offerwall reward did not reach the wallet within four hours";
        return false;
    }
    return true;
}

// Goes to the vouchers screen, taps the offerwall entry and takes the three steps in order, each
// only if it is active at that point. A save from an earlier run therefore continues at the step
// it had reached.
bool HeadlessPlayer::WalkOnboarding(std::string* why) {
    HostObject* canvas = host_->loop().Find("Canvas");
    AdJoePermissionsPopup* panel = Panel();
    if (canvas == nullptr || panel == nullptr || panel->steps.size() < 3) {
        *why = "the main menu has no offerwall onboarding";
        return false;
    }
    HostObject* vouchers = nullptr;
    for (FeatureButton* button : canvas->GetComponentsInChildren<FeatureButton>(true)) {
        if (button->index == ScreenEnum::Featured) {
            vouchers = &button->gameObject();
        }
    }
    // When the button exists but cannot be pressed, the reason TapWhenReachable wrote is kept.
    if (vouchers == nullptr || !TapWhenReachable(*vouchers, "the vouchers button", why)) {
        *why = vouchers == nullptr ? "the main menu has no vouchers button" : *why;
        return false;
    }
    host_->RunFor(1);
    ScriptedOfferwall& offerwall = host_->scriptedOfferwall();
    // A phone keeps a permission granted in an earlier run.
    if (SaveManager* saves = SaveManager::instance();
        saves != nullptr && saves->saveObject() != nullptr &&
        saves->saveObject()->isFtueStepRewardCollected[0]) {
        offerwall.SetUsagePermission(true);
    }
    // Taken before the entry is tapped, because with the onboarding finished that tap opens the
    // offerwall and its playtime may be booked at once.
    const std::int64_t paidAtEntry = OfferwallVouchersPaid();
    const std::int64_t bookedAtEntry = offerwall.booked();
    HostObject* entry = canvas->Find("Windows/WindowVouchers/MainPanel/OffersButton");
    if (entry == nullptr || !TapWhenReachable(*entry, "the offerwall entry", why)) {
        *why = entry == nullptr ? "the vouchers window has no offerwall entry" : *why;
        return false;
    }
    if (!panel->shown()) {
        Emit(Line("done"));  // finished in an earlier run: the entry opened the offerwall
        return CollectOfferwallVisit(paidAtEntry, bookedAtEntry, why) &&
               BackToTheWheel(*canvas, why);
    }
    Emit(Line("opened"));

    const auto button = [&](int step) -> HostObject& {
        return panel->steps[step]->activationButton->gameObject();
    };
    // Reads the panel at each call, so the waits below notice when a step changes.
    const auto state = [&](int step) { return panel->steps[step]->stepState; };
    using State = AdJoePermissionStepState;

    // The totals are taken anew for each step, so a step waits only for what its own visit earned.
    if (state(0) == State::Active) {
        const std::int64_t paid = OfferwallVouchersPaid();
        const std::int64_t booked = offerwall.booked();
        if (!TapWhenReachable(button(0), "the permission step", why)) {
            return false;
        }
        // Granted in the offerwall's own dialog; this visit's playtime counts already.
        offerwall.SetUsagePermission(true);
        if (!CollectOfferwallVisit(paid, booked, why)) {
            return false;
        }
        Emit(Line("permission"));
    }
    if (state(1) == State::Active) {
        const std::int64_t paid = OfferwallVouchersPaid();
        const std::int64_t booked = offerwall.booked();
        if (!TapWhenReachable(button(1), "the playtime step", why) ||
            !CollectOfferwallVisit(paid, booked, why)) {
            return false;
        }
        // The result is not used: the line is printed with the states as they stand, and the check
        // after it decides between success and failure.
        ConfirmPopupsUntil([&] { return state(1) == State::Claimed; }, 60);
        Emit(Line("playtime"));
        if (state(1) != State::Claimed) {
            *why = "the playtime step did not complete after " +
                   std::to_string(offerwall.booked() - booked) + " vouchers were booked";
            return false;
        }
    }
    if (state(2) == State::Active) {
        if (!TapWhenReachable(button(2), "the bonus step", why)) {
            return false;
        }
        // This step involves no offerwall visit, only a claim that runs for a while. Running out
        // of the 60 seconds does not fail the walk; the printed line shows the state that was
        // reached.
        host_->RunUntil([&] { return !panel->bonusClaimRunning(); }, 60);
        host_->RunFrames(2);
        Emit(Line("bonus"));
        // Clears the popups first, so that they do not cover the wheel button.
        ConfirmPopupsUntil([&] { return PopupFactory::instance()->activePopups().empty(); }, 60);
    }
    // "left" means the panel is still on screen when the player goes back to the wheel.
    Emit(Line(panel->shown() ? "left" : "done"));
    return BackToTheWheel(*canvas, why);
}

// Taps the first button that leads to the card screen and gives the screen a second to change,
// whether or not the tap worked.
bool HeadlessPlayer::BackToTheWheel(HostObject& canvas, std::string* why) {
    for (FeatureButton* button : canvas.GetComponentsInChildren<FeatureButton>(true)) {
        if (button->index == ScreenEnum::Cards) {
            const bool tapped = TapWhenReachable(button->gameObject(), "the wheel button", why);
            host_->RunFor(1);
            return tapped;
        }
    }
    *why = "the main menu has no wheel button";
    return false;
}

}  // namespace pw::app
