/*
 * Drives one prize card from locked to claimed and builds the object tree it lives in. Init copies
 * a saved prize into cachedItem and fills the texts; UpdateState then picks the visible containers
 * from cachedItem.state, and SetState writes a new state to the save manager as well as to that
 * copy. Claim is a chain of callbacks: profile check, identity check, payout request, then
 * MarkAsClaimed for the bookkeeping. Its callbacks carry index and units by value, because the
 * card may be gone when they run. The Build functions must come before Init, which skips widgets
 * that are not wired.
 */
#include "cards/prize_card_visual_item.h"

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "cards/card_visual_holder.h"
#include "cards/identity_check.h"
#include "cards/payout_service.h"
#include "cards/rating_prompt.h"
#include "cards/reveal_animation_camera.h"
#include "core/animation_curve_holder.h"
#include "core/global_callbacks.h"
#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"
#include "host/tween.h"
#include "persistence/inventory_manager.h"
#include "persistence/offerwall_service.h"
#include "persistence/player_profile_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"
#include "ui/window_factory.h"

namespace pw {
namespace {

// Without a popup factory both the text and onOk are dropped, so onOk must not hold work that has
// to happen.
void ShowMessage(const std::string& text, PopupAction onOk = {}) {
    if (PopupFactory* factory = PopupFactory::instance()) {
        factory->ShowSimplePopup("", text, std::move(onOk));
    }
}

// Goes to the manager directly instead of through Prizes(), so the index is released even while
// the prizes do not count as loaded. Erasing an index that is not in the set changes nothing.
void ClaimEnded(std::int32_t index) {
    if (PrizeCardSaveManager* prizes = PrizeCardSaveManager::instance()) {
        prizes->claimsRunning.erase(index);
    }
}

bool SavedAsClaimed(std::int32_t index);

// Gives null until the saved prizes are loaded, so callers handle "no manager" and "not loaded
// yet" with one check.
PrizeCardSaveManager* Prizes() {
    PrizeCardSaveManager* m = PrizeCardSaveManager::instance();
    return m != nullptr && m->isLoaded() ? m : nullptr;
}

void RequestSave() {
    if (SaveManager::exists()) {
        SaveManager::instance()->RequestSave();
    }
}

void SetShown(const std::weak_ptr<HostObject>& object, bool shown) {
    if (auto o = object.lock()) {
        o->SetActive(shown);
    }
}

float PayoutValueForUnits(std::int32_t units) {
    return PayoutService::Current().PayoutValueForUnits(units);
}

}  // namespace

// The item is copied first because UpdateState at the end works from cachedItem alone. That last
// call can already change and save the state: a card in progress whose units the wallet covers
// becomes claimable here.
void PrizeCardVisualItem::Init(const PrizeCardItem& item) {
    cachedItem = item;
    if (const CardVisualHolder* visuals = CardVisualHolder::instance()) {
        const std::string back = visuals->GetLuckyBackgroundForIndex(item.back);
        for (Image* image : {background.get(), highlightBack.get()}) {
            if (image != nullptr) {
                image->sprite = back;
            }
        }
    }
    const std::string name = PayoutService::Current().PayoutNameForUnits(item.units).value_or("");
    for (Label* label : {valueText.get(), valueText2.get()}) {
        if (label != nullptr) {
            label->text = name;
        }
    }
    // The tier is an index into cardTiers. For a negative or too large one topPrize stays empty
    // and is still written to both labels, so no text of an earlier item is left standing.
    std::string topPrize;
    if (const CsvLoadingManager* csv = CsvLoadingManager::instance()) {
        const auto& tiers = csv->config.cardTiers;
        if (item.tier >= 0 && static_cast<std::size_t>(item.tier) < tiers.size()) {
            topPrize = "TOP PRIZE $" +
                       FormatNumber(tiers[static_cast<std::size_t>(item.tier)].fakeMaxPrize, "f2");
        }
    }
    for (Label* label : {topPrize1.get(), topPrize2.get()}) {
        if (label != nullptr) {
            label->text = topPrize;
        }
    }
    UpdateState(false);
}

// Changes the data only; the containers keep their look until UpdateState runs. While the prizes
// are not loaded, just the card's own copy changes.
void PrizeCardVisualItem::SetState(PrizeCardState state) {
    if (PrizeCardSaveManager* prizes = Prizes()) {
        prizes->ChangeState(cachedItem.index, state);
    }
    RequestSave();
    cachedItem.state = state;
}

// Sets the containers from the cached state, then compares the wallet with the card's units, which
// can move the card on to ToClaim. A claimable card shows the progress and claim containers
// together. Run it after each state change and whenever the wallet may have changed.
void PrizeCardVisualItem::UpdateState(bool withAnim) {
    if (AnimatorTrigger* animator = revealAnimator.get()) {
        animator->SetEnabled(false);
    }
    const PrizeCardState state = cachedItem.state;
    SetShown(lockedContainer, state == PrizeCardState::Locked);
    SetShown(revealContainer, state == PrizeCardState::ToReveal);
    SetShown(progressContainer,
             state == PrizeCardState::InProgress || state == PrizeCardState::ToClaim);
    SetShown(toclaimContainer, state == PrizeCardState::ToClaim);
    SetShown(claimedContainer, state == PrizeCardState::Claimed);

    if (state == PrizeCardState::InProgress || state == PrizeCardState::ToClaim) {
        const double amount = WalletService::Current().WalletAmount();
        const std::int32_t units = cachedItem.units;
        // Once claimable a card stays so, even when the wallet shrinks again.
        if (amount >= units && state != PrizeCardState::ToClaim) {
            // The containers were set above from the old state, and the local state still says
            // InProgress, so the claim container is shown by hand. With 500 units, a wallet of
            // exactly 500 is enough.
            SetState(PrizeCardState::ToClaim);
            SetShown(toclaimContainer, true);
        }
        // The sprite is sized at 1.5 times the label's own font, so a font size of 32 gives 48.
        if (Label* label = needed.get()) {
            label->text = "<size=" + FormatNumber(static_cast<double>(label->fontSize) * 1.5, "") +
                          "><sprite index=" + std::to_string(SpriteIndex(Currency::Voucher)) +
                          "></size> " + FormatNumber(amount, "") + " / " + std::to_string(units);
        }
        // Read from cachedItem and not from the local state, because SetState may have just made
        // the card claimable.
        const bool filling = cachedItem.state == PrizeCardState::InProgress;
        if (Image* bar = progressBack.get()) {
            // A wallet of 200 against 800 units fills a quarter of the bar. The units check
            // prevents a division by zero, and a claimable card gets a full bar even if the wallet
            // has dropped below its units.
            bar->SetFillAmount(filling && units > 0 ? static_cast<float>(amount / units) : 1.0f);
        }
        if (Button* button = voucherButton.get()) {
            button->gameObject().SetActive(filling);
        }
    }
    if (withAnim) {
        StartRoutine(RevealAnimation());
    }
}

// A second press finds the state already changed and returns. SetState has to come before
// UpdateState, which then sees InProgress and may go straight on to ToClaim when the wallet is
// large enough.
void PrizeCardVisualItem::Reveal() {
    if (cachedItem.state != PrizeCardState::ToReveal) {
        return;
    }
    SetState(PrizeCardState::InProgress);
    UpdateState(true);
    if (Image* back = background.get()) {
        StartRoutine(Tween::Scale(back->gameObject().weak_from_this(), {0, 0, 0}, {1, 1, 1}, 0.3f,
                                  AnimationCurveHolder::GetCurve(CurveTemplates::BasicSmallerBAM)));
    }
}

// Runs over about seven seconds: animation and camera burst at once, particles after three
// seconds, particles off four seconds later. The effects object carries the animator and starts
// hidden, so it is shown before the trigger is set.
FrameRoutine PrizeCardVisualItem::RevealAnimation() {
    SetShown(effectContainer, true);
    if (AnimatorTrigger* animator = revealAnimator.get()) {
        animator->SetEnabled(true);
        animator->SetTrigger(kRevealTrigger);
    }
    if (RevealAnimationCamera* camera = RevealAnimationCamera::instance()) {
        // The comparison is strict: a payout value of exactly 0.5 gets the regular burst.
        if (PayoutValueForUnits(cachedItem.units) > 0.5f) {
            camera->PlayBigBurst();
        } else {
            camera->PlayRegularBurst();
        }
    }
    co_await Seconds{3};
    SetShown(burstParticles, true);
    if (AnimatorTrigger* animator = revealAnimator.get()) {
        animator->SetEnabled(false);
    }
    // Redraws from the state as it is after the wait. The argument must be false, since true would
    // start this routine again and again.
    UpdateState(false);
    co_await Seconds{4};
    SetShown(burstParticles, false);
}

// Holds the card's index in claimsRunning from the start of the identity check until an outcome
// releases it. The state stays ToClaim until the payout succeeds, so after a failed or cancelled
// attempt the card can be claimed again.
void PrizeCardVisualItem::Claim() {
    if (cachedItem.state != PrizeCardState::ToClaim) {
        return;
    }
    const std::int32_t index = cachedItem.index;
    const std::int32_t units = cachedItem.units;
    const std::string unitsText = std::to_string(units);

    // Checked before the index enters claimsRunning, so this early return has nothing to release.
    const PlayerProfileManager* profile = PlayerProfileManager::instance();
    if (profile == nullptr || !profile->IsProfileComplete()) {
        ShowMessage("You need to complete your profile before receiving your payout.", [] {
            if (WindowFactory* windows = WindowFactory::instance()) {
                windows->OpenFeature(ScreenEnum::Profile);
            }
            GlobalCallbacks::ScreenOpenedDlg.NotifyAction(ScreenEnum::Profile);
        });
        return;
    }
    PrizeCardSaveManager* prizes = Prizes();
    // The set belongs to the save manager and not to the card, so a rebuilt entry with the same
    // index is held back too. The insert reports false when the index was already there.
    if (prizes == nullptr || !prizes->claimsRunning.insert(index).second) {
        return;  // nothing to claim from, or this card's claim is under way
    }
    TrackingService& tracking = TrackingService::Current();
    tracking.TrackEvent("payout_attempt", unitsText, "", "");
    tracking.TrackEvent("wallet_size", FormatNumber(WalletService::Current().WalletAmount(), ""),
                        unitsText, "");
    // The entry may be rebuilt (or gone) before the outcomes arrive: they carry what they need.
    auto self = ComponentRef<PrizeCardVisualItem>(this);
    // Shared so that copies of the callback see the same flag; a bool captured by value would be
    // separate in each copy. Every Claim call gets its own.
    auto requested = std::make_shared<bool>(false);
    IdentityCheck::Current().StartFaceVerification(
        [self, index, units, requested] {
            TrackingService::Current().TrackFaceVerificationAccept(1);
            if (*requested) {
                return;  // this check's payout is already on its way
            }
            *requested = true;
            // The identity check takes time, and the card may have been recorded as claimed
            // meanwhile. The saved list is asked again just before money is requested, and the
            // index is released because no payout will follow.
            if (SavedAsClaimed(index)) {
                ClaimEnded(index);
                return;
            }
            PayoutService::Current().RequestCardPayout(
                index, units,
                [self, index, units](RequestPayoutResult result) {
                    if (result != RequestPayoutResult::PayoutSuccessfull) {
                        ShowMessage("Something went wrong while performing the payout.");
                        return;
                    }
                    // The entry can be gone by now, in which case only the saved data is updated.
                    // The copy is set before MarkAsClaimed notifies its listeners, so one that
                    // looks at this card already finds it claimed.
                    if (PrizeCardVisualItem* entry = self.get()) {
                        entry->cachedItem.state = PrizeCardState::Claimed;
                    }
                    MarkAsClaimed(index, units);
                    ShowMessage("Payout Claimed!");
                },
                [index] { ClaimEnded(index); });
        },
        [index] {
            // A pending check also frees the index and leaves the state alone, so the player can
            // press Claim again.
            ClaimEnded(index);
            ShowMessage("Face Verification Pending...");
        },
        [index] {
            ClaimEnded(index);
            TrackingService::Current().TrackFaceVerificationCancel(1);
            ShowMessage("Face Verification Failed. Please Try Again Later.");
        });
}

namespace {

// Looks in the saved list because a card's own copy may be outdated or destroyed. False also
// covers prizes that are not loaded and an unknown index, so it means "not known to be claimed".
bool SavedAsClaimed(std::int32_t index) {
    const PrizeCardSaveManager* prizes = Prizes();
    if (prizes == nullptr) {
        return false;
    }
    for (const PrizeCardItem& item : prizes->GetAllPrizes()) {
        if (item.index == index) {
            return item.state == PrizeCardState::Claimed;
        }
    }
    return false;
}

}  // namespace

// Must run once per paid card, as each call takes the units off the vouchers again. Both the
// deduction and the new state are in place before the save is requested and the listeners are
// told.
void PrizeCardVisualItem::MarkAsClaimed(std::int32_t index, std::int32_t units) {
    if (InventoryManager* inventory = InventoryManager::instance()) {
        inventory->AddCount(Currency::Voucher, -units, "wheel");
    }
    if (PrizeCardSaveManager* prizes = Prizes()) {
        prizes->ChangeState(index, PrizeCardState::Claimed);
    }
    RequestSave();
    GlobalCallbacks::PrizeCardClaimedDlg.NotifyAction();
    // Listeners get the change, not the new total: a card of 500 units sends -500.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Voucher, -units));
    ShowMessage(
        "Check your transaction in the Status screen.\n\n<u>Transactions can take up to 24h to be "
        "processed.</u>");
    TrackingService::Current().TrackPayoutCardClaimed(index, units, std::to_string(units));
    RatingPrompt& rating = RatingPrompt::Current();
    // The first-time request takes precedence over the payout one. After that, a card of 50000
    // units asks for a rating and one of 49999 does not.
    if (rating.IsRateFirstTime()) {
        rating.RequestRatePopup(RateGameRequestedEnum::FirstTime);
    } else if (units >= kPayoutRatingUnits) {
        rating.RequestRatePopup(RateGameRequestedEnum::Payout);
    }
}

void PrizeCardVisualItem::ExplainLocked() {
    ShowMessage("You need to first claim the first payouts, in order to access this one.");
}

void PrizeCardVisualItem::ExplainProgress() {
    // The sprite number is fixed in this text, while UpdateState takes its own from SpriteIndex,
    // so a new sprite order means looking at both. The OK action opens the offerwall.
    ShowMessage("You need more <sprite index=7> in order to claim this payout.",
                [] { OfferwallService::Current().OpenAdJoe(); });
}

void PrizeCardVisualItem::ExplainClaimed() {
    ShowMessage("You have already claimed this payout.");
}

void PrizeCardVisualItemEmpty::ExplainLocked() {
    ShowMessage("Keep on spinning the wheel to discover awesome prizes!");
}

namespace {

HostObject& Part(HostObject& parent, const std::string& name, bool active = true) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.SetActive(active);
    return o;
}

// The listener holds a reference that yields null once the card is gone, so a late click does
// nothing.
template <class T>
void Bind(Button& button, PrizeCardVisualItem& item, void (T::*handler)()) {
    button.onClick.AddListener([self = ComponentRef<PrizeCardVisualItem>(&item), handler] {
        if (PrizeCardVisualItem* entry = self.get()) {
            (entry->*handler)();
        }
    });
}

}  // namespace

// The root stays inactive until all references and handlers are set, so the card never goes live
// half wired. The five state containers all start active with empty texts; Init has to run before
// the card shows a single state.
PrizeCardVisualItem& BuildPrizeCardVisualItem(HostObject& parent) {
    HostObject& root = Part(parent, "PrizeCard", false);
    root.rect().sizeDelta = {420, 620};
    Image& background = Part(root, "Background").AddComponent<Image>();
    Image& highlightBack = Part(root, "HighlightBack").AddComponent<Image>();
    Label& topPrize1 = PopupLayout::Text(root, "TopPrize", "", {0, 250}, {400, 80}, 34);

    HostObject& locked = Part(root, "Locked");
    Button& lockedButton = PopupLayout::TextButton(locked, "LockedButton", "Locked", {0, 0});

    HostObject& reveal = Part(root, "Reveal");
    Label& topPrize2 = PopupLayout::Text(reveal, "TopPrize", "", {0, 120}, {400, 80}, 34);
    Button& revealButton = PopupLayout::TextButton(reveal, "RevealButton", "Reveal", {0, -200});

    HostObject& progress = Part(root, "Progress");
    Label& valueText = PopupLayout::Text(progress, "Value", "", {0, 120}, {400, 100}, 56);
    HostObject& bar = Part(progress, "ProgressBack");
    bar.rect().anchoredPosition = {0, -60};
    bar.rect().sizeDelta = {360, 40};
    Image& fill = bar.AddComponent<Image>();
    Label& needed = PopupLayout::Text(progress, "Needed", "", {0, -120}, {400, 60}, 32);
    Button& voucherButton =
        PopupLayout::TextButton(progress, "VoucherButton", "Get vouchers", {0, -220});

    HostObject& toClaim = Part(root, "ToClaim");
    // Sits at the same position as the Value label under Progress, and both containers are visible
    // on a claimable card, so the two labels need the same text.
    Label& valueText2 = PopupLayout::Text(toClaim, "Value", "", {0, 120}, {400, 100}, 56);
    Button& claimButton = PopupLayout::TextButton(toClaim, "ClaimButton", "Claim", {0, -220});

    HostObject& claimed = Part(root, "Claimed");
    Button& claimedButton = PopupLayout::TextButton(claimed, "ClaimedButton", "Claimed", {0, 0});

    // The effects and the burst start hidden; RevealAnimation shows them one after the other.
    HostObject& effects = Part(root, "Effects", false);
    auto& animator = effects.AddComponent<AnimatorTrigger>();
    HostObject& burst = Part(effects, "BurstParticles", false);
    burst.AddComponent<ParticleEffect>();

    auto& item = root.AddComponent<PrizeCardVisualItem>();
    item.background = &background;
    item.highlightBack = &highlightBack;
    item.progressBack = &fill;
    item.topPrize1 = &topPrize1;
    item.topPrize2 = &topPrize2;
    item.valueText = &valueText;
    item.valueText2 = &valueText2;
    item.needed = &needed;
    item.voucherButton = &voucherButton;
    // Weak pointers, so the card does not keep its containers alive; SetShown skips any that are
    // gone.
    item.lockedContainer = locked.weak_from_this();
    item.revealContainer = reveal.weak_from_this();
    item.progressContainer = progress.weak_from_this();
    item.toclaimContainer = toClaim.weak_from_this();
    item.claimedContainer = claimed.weak_from_this();
    item.effectContainer = effects.weak_from_this();
    item.burstParticles = burst.weak_from_this();
    item.revealAnimator = &animator;
    Bind(lockedButton, item, &PrizeCardVisualItem::ExplainLocked);
    Bind(revealButton, item, &PrizeCardVisualItem::Reveal);
    Bind(voucherButton, item, &PrizeCardVisualItem::ExplainProgress);
    Bind(claimButton, item, &PrizeCardVisualItem::Claim);
    Bind(claimedButton, item, &PrizeCardVisualItem::ExplainClaimed);
    root.SetActive(true);
    return item;
}

// Built inactive and activated last, like the card. The button is as large as the place itself, so
// a press anywhere on it counts.
PrizeCardVisualItemEmpty& BuildPrizeCardVisualItemEmpty(HostObject& parent) {
    HostObject& root = Part(parent, "EmptyPlace", false);
    root.rect().sizeDelta = {420, 620};
    Button& button = PopupLayout::TextButton(root, "EmptyButton", "?", {0, 0}, {420, 620});
    auto& empty = root.AddComponent<PrizeCardVisualItemEmpty>();
    button.onClick.AddListener([self = ComponentRef<PrizeCardVisualItemEmpty>(&empty)] {
        if (PrizeCardVisualItemEmpty* place = self.get()) {
            place->ExplainLocked();
        }
    });
    root.SetActive(true);
    return empty;
}

}  // namespace pw
