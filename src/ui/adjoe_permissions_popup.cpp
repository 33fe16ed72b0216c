/*
 * Runs a three-step onboarding that leads the player from a usage permission through a first
 * voucher gain to a welcome bonus. Progress lives in the save's isFtueStepRewardCollected flags,
 * and RefreshUI derives the look of all steps from them. It runs again on currency changes, on
 * pause and resume, after the reward sheet loads and after a claim. The bonus is claimed in a
 * routine that waits for the wallet's answer before anything is shown. The builders at the end
 * create the panel and route each step's button to its method.
 */
#include "ui/adjoe_permissions_popup.h"

#include <optional>
#include <utility>

#include "core/global_callbacks.h"
#include "economy/csv_loader.h"
#include "host/frame_loop.h"
#include "host/invariant.h"
#include "host/log.h"
#include "persistence/offerwall_service.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {
namespace {

// An unset or expired reference is skipped, which lets optional pictures and objects such as
// debugText stay unassigned.
void SetShown(const std::weak_ptr<HostObject>& object, bool on) {
    if (auto o = object.lock()) {
        o->SetActive(on);
    }
}

// Null while there is no manager or it has no save object, so callers check the result before
// touching any progress.
SaveObject* Save() {
    SaveManager* saves = SaveManager::instance();
    return saves != nullptr ? saves->saveObject() : nullptr;
}

void RequestSave() {
    if (SaveManager* saves = SaveManager::instance()) {
        saves->RequestSave();
    }
}

// The player's vouchers in vault and wallet, or none while either is unknown: a sum with an
// unknown part would make the playtime step complete the moment the part becomes known.
std::optional<std::int32_t> VoucherTotal() {
    const WalletService& wallet = WalletService::Current();
    const std::int32_t vault = wallet.VaultAmount();
    const std::int32_t held = wallet.WalletAmount();
    if (vault < 0 || held < 0) {
        return std::nullopt;
    }
    return vault + held;
}

// Sums at most stepCount entries, however long the list is; a shorter list adds up what it has and
// an empty one gives 0. Vouchers of 1000, 2000 and 2000 give 5000, coins of 0, 0 and 30 give 30.
std::int32_t FirstThreeSum(const std::vector<std::int32_t>& values) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < values.size() && i < AdJoePermissionsPopup::stepCount; ++i) {
        sum += values[i];
    }
    return sum;
}

}  // namespace

// Writes the reward as sprite tag plus number without decimals: index 0 and value 2000 give
// "<sprite index=0>2000". The state goes back to Inactive but pictures and button are not touched,
// so a RefreshUI has to follow to bring them in line.
void AdJoePermissionsStepControls::Init(double rewardValue, int rewardSpriteImageIndex) {
    if (rewardSpriteImageIndex >= 0) {
        rewardSpriteImageText = "<sprite index=" + std::to_string(rewardSpriteImageIndex) + ">";
    }
    stepState = AdJoePermissionStepState::Inactive;
    for (const auto& ref : valueTexts) {
        if (Label* label = ref.get()) {
            label->text = rewardSpriteImageText + Invariant::Fixed(rewardValue, 0);
        }
    }
}

// The one place that switches pictures and button, so the three states below cannot leave a mix of
// old and new visuals behind.
void AdJoePermissionsStepControls::Show(bool inactive, bool active, bool hint, bool claimed,
                                        bool interactable) {
    SetShown(inactiveImage, inactive);
    SetShown(activeImage, active);
    SetShown(tapHintImage, hint);
    SetShown(claimedImage, claimed);
    if (Button* button = activationButton.get()) {
        button->interactable = interactable;
    }
}

void AdJoePermissionsStepControls::DisableStep() {
    Show(true, false, false, false, false);
    stepState = AdJoePermissionStepState::Inactive;
}

// The only state with a tappable button and the tap hint.
void AdJoePermissionsStepControls::EnableStep() {
    Show(false, true, true, false, true);
    stepState = AdJoePermissionStepState::Active;
}

void AdJoePermissionsStepControls::ClaimStep() {
    Show(false, false, false, true, false);
    stepState = AdJoePermissionStepState::Claimed;
}

void AdJoePermissionsPopup::OnEnable() {
    // Hidden first, so a refresh that finds the onboarding done has nothing to close.
    SetShown(content, false);
    SetShown(debugText, false);
    SetShown(cheatButtons, false);
    // The builder fills steps itself; a panel that comes without them collects them from its
    // children, inactive ones included. Their order matters, as RefreshUI reads index 0 as
    // permission, 1 as playtime and 2 as bonus.
    if (steps.empty()) {
        for (auto* step :
             gameObject().GetComponentsInChildren<AdJoePermissionsStepControls>(true)) {
            steps.emplace_back(step);
        }
    }
    std::shared_ptr<bool> alive = alive_;
    StartRoutine(CSVLoader::LoadMultipleAsync(std::string(rewardsSheet),
                                              [this, alive](const std::vector<CSVData>& rows) {
                                                  if (*alive) {
                                                      LoadRewards(rows);
                                                      RefreshUI();
                                                  }
                                              }));
    // Does not wait for the sheet: the steps get their state from the save now, and the load
    // callback refreshes once more after the reward labels are filled.
    RefreshUI();
    // Paired with the Unregister in OnDisable, which must name the same object and method to take
    // this entry out.
    GlobalCallbacks::CurrencyChangedDlg.Register(this, &AdJoePermissionsPopup::OnCurrencyChanged);
}

void AdJoePermissionsPopup::OnDisable() {
    GlobalCallbacks::CurrencyChangedDlg.Unregister(this, &AdJoePermissionsPopup::OnCurrencyChanged);
}

void AdJoePermissionsPopup::OnApplicationPause(bool /*paused*/) {
    // The direction is ignored, so both pausing and resuming refresh. Resuming is what picks up a
    // permission granted outside the game.
    RefreshUI();
}

void AdJoePermissionsPopup::OnCurrencyChanged(CurrencyValue /*value*/) {
    // The value is not used; RefreshUI reads the balances from the wallet service instead.
    RefreshUI();
}

// Row order is step order: row 0 belongs to the permission step, row 2 to the bonus. A cell that
// is no number counts as 0.
void AdJoePermissionsPopup::LoadRewards(const std::vector<CSVData>& rows) {
    coinRewards.clear();
    for (const CSVData& row : rows) {
        coinRewards.push_back(Invariant::ParseInt32(row["COINS"]).value_or(0));
    }
    // A wrong row count is only logged. Missing rows leave their step's labels as they are, and
    // surplus rows are stored but have no step to label.
    if (rows.size() != stepCount) {
        Log::Warning(std::string(rewardsSheet) + " has " + std::to_string(rows.size()) +
                     " rows; the onboarding has " + std::to_string(stepCount) + " steps");
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t vouchers = Invariant::ParseInt32(rows[i]["VOUCHERS"]).value_or(0);
        voucherRewards.push_back(vouchers);
        if (i < steps.size()) {
            if (AdJoePermissionsStepControls* step = steps[i].get()) {
                step->Init(vouchers, 0);
            }
        }
    }
}

// Looks at the content's own switch, not at this component, which stays enabled while the content
// is hidden. Expired content counts as not shown.
bool AdJoePermissionsPopup::shown() const {
    auto panel = content.lock();
    return panel != nullptr && panel->activeSelf();
}

// Rebuilds all three steps from the save and moves progress on where a condition is newly met.
// Does nothing without a save or with fewer than three live steps. A pass that sets a flag loops,
// so one call can go from a fresh permission straight on to the playtime step.
void AdJoePermissionsPopup::RefreshUI() {
    SaveObject* save = Save();
    if (save == nullptr || steps.size() < stepCount) {
        return;
    }
    AdJoePermissionsStepControls* permission = steps[0].get();
    AdJoePermissionsStepControls* playtime = steps[1].get();
    AdJoePermissionsStepControls* bonus = steps[2].get();
    if (permission == nullptr || playtime == nullptr || bonus == nullptr) {
        return;
    }
    auto& flags = save->isFtueStepRewardCollected;
    // Each pass sets at most one more flag, so this ends after three.
    while (true) {
        // Every pass starts with all steps inactive, so a step that is not reached below stays
        // that way.
        permission->DisableStep();
        playtime->DisableStep();
        bonus->DisableStep();
        if (!flags[0]) {
            // Asked only while the flag is unset: once the step is collected, withdrawing the
            // permission does not undo it.
            acceptedPermission = OfferwallService::Current().HasAcceptedUsagePermission();
            if (!acceptedPermission) {
                permission->EnableStep();
                return;
            }
            flags[0] = true;  // in memory: the next save takes it along
            continue;
        }
        permission->ClaimStep();
        // Enabled before the balance is checked, since this is the look that remains when the
        // check below returns.
        playtime->EnableStep();
        if (flags[1]) {
            playtime->ClaimStep();
            if (!flags[2]) {
                bonus->EnableStep();
                return;
            }
            bonus->ClaimStep();
            CloseIfShown();
            return;
        }
        const std::optional<std::int32_t> total = VoucherTotal();
        const std::int32_t before = save->voucherAmountBeforeOfferWall;
        // Waits while a balance is unknown, while no starting amount was noted (negative), or
        // while the total has not risen above it. With 1400 noted, a total of 1400 still waits and
        // 1401 completes the step.
        if (!total || before < 0 || before >= *total) {
            return;
        }
        // Keeps the noted amount exactly one below the total that completed the step: 1400 noted
        // and 1900 now stores 1899.
        save->voucherAmountBeforeOfferWall = *total - 1;
        flags[1] = true;
        RequestSave();
    }
}

// Guards ClosePopup, which saves and reports a close event each time, so that refreshes of a
// hidden panel do neither.
void AdJoePermissionsPopup::CloseIfShown() {
    if (shown()) {
        ClosePopup();
    }
}

// Shows the panel while a step is open. With all three flags set it goes to the offerwall instead,
// or says that it cannot be shown, and the panel stays hidden.
void AdJoePermissionsPopup::OpenPopup() {
    SaveObject* save = Save();
    if (save == nullptr) {
        return;
    }
    const auto& flags = save->isFtueStepRewardCollected;
    rewardsClaimed = flags[0] && flags[1] && flags[2];
    if (rewardsClaimed) {
        OfferwallService& offerwall = OfferwallService::Current();
        if (offerwall.CanShowOfferwall()) {
            TrackingService::Current().TrackAdjoeClickEvent();
            offerwall.RequestOfferwall();
        } else if (PopupFactory* popups = PopupFactory::instance()) {
            popups->ShowSimplePopup("", "Cannot show offerwall.");
        }
        // Run even though nothing was opened on this path, so a save is requested and a close
        // event is reported here too.
        ClosePopup();
        return;
    }
    TrackingService::Current().TrackAdjoePermissionShow();
    // Refreshed while still hidden, so the content appears with its steps already up to date.
    RefreshUI();
    SetShown(content, true);
}

void AdJoePermissionsPopup::ClosePopup() {
    SetShown(content, false);
    RequestSave();
    SaveObject* save = Save();
    // Depends on the permission flag alone: closing with the later steps still open also reports
    // "granted".
    const bool granted = save != nullptr && save->isFtueStepRewardCollected[0];
    TrackingService::Current().TrackAdjoePermissionClose(granted ? "granted" : "skipped");
}

// Only opens the offerwall; the permission itself is read by RefreshUI, usually on resume. Where
// the offerwall cannot be shown, the refresh still picks up a permission that already exists.
void AdJoePermissionsPopup::GrantAdJoePermission() {
    OfferwallService& offerwall = OfferwallService::Current();
    if (offerwall.CanShowOfferwall()) {
        offerwall.RequestOfferwall();
    } else {
        RefreshUI();
    }
}

void AdJoePermissionsPopup::OpenOfferwall() {
    SaveObject* save = Save();
    if (save == nullptr) {
        return;
    }
    // Noted once, before the offerwall opens, so that vouchers earned there raise the total above
    // it. Later visits keep the first amount. An unknown balance leaves it negative and the next
    // tap tries again. This comes before the availability check, so the amount is noted even if
    // the offerwall cannot be shown.
    if (save->voucherAmountBeforeOfferWall < 0) {
        if (const std::optional<std::int32_t> total = VoucherTotal()) {
            save->voucherAmountBeforeOfferWall = *total;
            RequestSave();
        }
    }
    OfferwallService& offerwall = OfferwallService::Current();
    if (!offerwall.CanShowOfferwall()) {
        RefreshUI();
        return;
    }
    // The saved flag limits this event to the first visit, while the open event below is sent on
    // each one.
    if (!save->FTUEAdjoePermissionPopupOpened) {
        TrackingService::Current().TrackFTUE1StAdJoeOfferwallPopup();
        save->FTUEAdjoePermissionPopupOpened = true;
        RequestSave();
    }
    TrackingService::Current().TrackAdjoeOfferwallOpen("adjoe", "", "");
    offerwall.RequestOfferwall();
}

void AdJoePermissionsPopup::ClaimWelcomeBonus() {
    SaveObject* save = Save();
    // A second tap while the transfer runs, or after the bonus was collected, claims nothing.
    if (save == nullptr || bonusClaimRunning_ || save->isFtueStepRewardCollected[2]) {
        return;
    }
    // Set and saved before the transfer starts, so the bonus already counts as collected while the
    // answer is pending. FinishWelcomeBonus takes the third flag back if the transfer is refused.
    save->isFtueStepRewardCollected = {true, true, true};
    RequestSave();
    bonusClaimRunning_ = true;
    StartRoutine(WelcomeBonusTransfer(FirstThreeSum(voucherRewards), FirstThreeSum(coinRewards)));
}

// Only the vouchers go through the transfer; the coins are carried along for FinishWelcomeBonus to
// announce.
FrameRoutine AdJoePermissionsPopup::WelcomeBonusTransfer(std::int32_t vouchers,
                                                         std::int32_t coins) {
    // The answer may come after this panel is gone; it then changes nothing here.
    auto answered = std::make_shared<std::optional<bool>>();
    WalletService::Current().TransferToWallet(
        vouchers, [answered](bool ok) { *answered = ok; }, VaultTransferType::FromWelcomeBonus);
    // Without a live service the answer is set to a refusal here, so the wait below ends and the
    // step opens again.
    if (!WalletService::IsLive()) {
        *answered = false;
    }
    // The raw pointer is valid for the whole wait because the routine holds its own share of the
    // answer.
    co_await Until{[answered = answered.get()] { return answered->has_value(); }};
    FinishWelcomeBonus(**answered, vouchers, coins);
}

void AdJoePermissionsPopup::FinishWelcomeBonus(bool transferred, std::int32_t vouchers,
                                               std::int32_t coins) {
    // Cleared before either branch, so a refused claim can be repeated.
    bonusClaimRunning_ = false;
    PopupFactory* popups = PopupFactory::instance();
    if (!transferred) {
        // Nothing reached the wallet: the step stays open to be claimed again.
        if (SaveObject* save = Save()) {
            save->isFtueStepRewardCollected[2] = false;
            RequestSave();
        }
        if (popups != nullptr) {
            popups->ShowSimplePopup("",
                                    "The bonus could not be collected right now.\n\nPlease "
                                    "try again later.");
        }
        RefreshUI();
        return;
    }
    std::vector<CurrencyValue> rewards;
    if (vouchers > 0) {
        rewards.emplace_back(Currency::Voucher, vouchers);
    }
    if (coins > 0) {
        rewards.emplace_back(Currency::Coin, coins);
    }
    // This panel listens too, so the first notification can already refresh and close it, as all
    // flags are set. The calls at the end then find it hidden and report no second close.
    for (const CurrencyValue& value : rewards) {
        GlobalCallbacks::CurrencyChangedDlg.NotifyAction(value);
    }
    if (popups != nullptr) {
        popups->ShowVictoryPopup(VictoryType::Standard, rewards);
    }
    RefreshUI();
    CloseIfShown();
}

// Content is a child of the root, so hiding it leaves the component on the root enabled and
// listening.
AdJoePermissionsPopup& BuildAdJoePermissionsPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "AdJoePermissionsPopup");
    FrameLoop& loop = root.loop();
    HostObject& content = loop.CreateObject("Content", &root);
    content.rect().anchorMin = {0, 0};
    content.rect().anchorMax = {1, 1};
    content.rect().sizeDelta = {0, 0};
    PopupLayout::Overlay(content);
    HostObject& panel = PopupLayout::Panel(content, {960, 1500});
    PopupLayout::Text(panel, "Title", "Earn your first vouchers", {0, 640}, {860, 100}, 48);
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<AdJoePermissionsPopup>();
    popup.content = content.weak_from_this();
    static constexpr const char* kStepNames[] = {"PermissionStep", "PlaytimeStep", "BonusStep"};
    static constexpr const char* kCaptions[] = {"Allow", "Play", "Claim"};
    static constexpr const char* kTexts[] = {"Allow the offerwall to count your playtime",
                                             "Play a game of the offerwall",
                                             "Collect your welcome bonus"};
    for (int i = 0; i < AdJoePermissionsPopup::stepCount; ++i) {
        // Gives 360, -20 and -400; with a height of 340 this leaves 40 between neighbouring steps.
        const float y = 360.0f - 380.0f * static_cast<float>(i);
        HostObject& stepObject = loop.CreateObject(kStepNames[i], &panel);
        stepObject.rect().anchoredPosition = {0, y};
        stepObject.rect().sizeDelta = {860, 340};
        auto& step = stepObject.AddComponent<AdJoePermissionsStepControls>();
        // Makes a picture stretched over the whole step. It ignores raycasts so that it cannot
        // take taps meant for the button.
        const auto picture = [&](const char* name, const char* sprite) -> HostObject& {
            HostObject& object = loop.CreateObject(name, &stepObject);
            object.rect().anchorMin = {0, 0};
            object.rect().anchorMax = {1, 1};
            object.rect().sizeDelta = {0, 0};
            Image& image = object.AddComponent<Image>();
            image.sprite = sprite;
            image.raycastTarget = false;
            return object;
        };
        step.inactiveImage = picture("Inactive", "onboarding_step_inactive").weak_from_this();
        step.activeImage = picture("Active", "onboarding_step_active").weak_from_this();
        step.claimedImage = picture("Claimed", "onboarding_step_claimed").weak_from_this();
        PopupLayout::Text(stepObject, "Text", kTexts[i], {-120, 60}, {560, 160}, 34);
        Label& value = PopupLayout::Text(stepObject, "Value", "", {-120, -90}, {560, 80}, 40);
        step.valueTexts = {&value};
        step.valueText = &value;
        Button& button =
            PopupLayout::TextButton(stepObject, "Button", kCaptions[i], {300, 0}, {220, 110});
        step.activationButton = &button;
        // Created after the button so that it is drawn over it. The helper's stretched rect is
        // replaced by an 80 by 80 one anchored at the middle of the step's right edge.
        HostObject& hint = picture("TapHint", "onboarding_tap_hint");
        hint.rect().anchorMin = hint.rect().anchorMax = {1, 0.5f};
        hint.rect().anchoredPosition = {-60, -90};
        hint.rect().sizeDelta = {80, 80};
        step.tapHintImage = hint.weak_from_this();
        popup.steps.emplace_back(&step);

        // The listener holds a reference that can turn null, not a bare pointer, so a tap after
        // the popup is gone does nothing.
        ComponentRef<AdJoePermissionsPopup> self(&popup);
        button.onClick.AddListener([self, i] {
            AdJoePermissionsPopup* p = self.get();
            if (p == nullptr) {
                return;
            }
            if (i == 0) {
                p->GrantAdJoePermission();
            } else if (i == 1) {
                p->OpenOfferwall();
            } else {
                p->ClaimWelcomeBonus();
            }
        });
    }
    close.onClick.AddListener([self = ComponentRef<AdJoePermissionsPopup>(&popup)] {
        if (AdJoePermissionsPopup* p = self.get()) {
            p->ClosePopup();
        }
    });
    return popup;
}

AdJoePermissionsPopup& PlaceAdJoePermissionsPopup(PopupFactory& factory) {
    HostObject& object = factory.gameObject();
    AdJoePermissionsPopup& popup = BuildAdJoePermissionsPopup(object);
    popup.gameObject().SetAsFirstSibling();
    // Gives the factory the panel its OpenAdJoe opens.
    factory.AdJoePermissionPopup = &popup;
    popup.gameObject().SetActive(true);
    return popup;
}

Button& BuildOnboardingEntry(HostObject& parent) {
    PopupLayout::Text(parent, "VouchersTitle", "Earn vouchers", {0, 500}, {900, 120}, 56);
    PopupLayout::Text(parent, "VouchersText",
                      "Play games of the offerwall to earn vouchers for your prize cards.",
                      {0, 300}, {860, 240});
    Button& button =
        PopupLayout::TextButton(parent, "OffersButton", "Start earning", {0, 0}, {480, 150});
    button.onClick.AddListener([] {
        // Looked up at the tap, not when the button is built, so the factory may be created later;
        // without one the tap does nothing.
        if (PopupFactory* popups = PopupFactory::instance()) {
            popups->OpenAdJoe();
        }
    });
    return button;
}

}  // namespace pw
