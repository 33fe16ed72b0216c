/*
 * Builds the strip of prize cards and free places from the save and keeps it current. Enabling the
 * component, a claimed card or a voucher change leads to Show, whose routine creates the entries,
 * scrolls a few frames later and then reports a lost prize. Changes are handled by a full rebuild,
 * Hide followed by Show, so references to entries do not survive them. The show_ id and the
 * places_ counter belong to the current build and are reset by Hide.
 */
#include "cards/prize_card_visual_container.h"

#include <cstdint>

#include "cards/payout_service.h"
#include "core/global_callbacks.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"

namespace pw {
namespace {

// Gives null until the save data is loaded, which ShowRoutine treats as nothing to show.
PrizeCardSaveManager* Prizes() {
    PrizeCardSaveManager* m = PrizeCardSaveManager::instance();
    return m != nullptr && m->isLoaded() ? m : nullptr;
}

void ShowMessage(const std::string& text) {
    if (PopupFactory* factory = PopupFactory::instance()) {
        factory->ShowSimplePopup("", text);
    }
}

}  // namespace

void PrizeCardVisualContainer::OnEnable() {
    Show();
    GlobalCallbacks::PrizeCardClaimedDlg.Register(this,
                                                  &PrizeCardVisualContainer::OnPrizeCardClaimed);
    GlobalCallbacks::CurrencyChangedDlg.Register(this,
                                                 &PrizeCardVisualContainer::OnCurrencyChanged);
    // Without a payout service there is nothing to tell about its options.
    if (!PayoutService::Current().HavePayoutOptions()) {
        PayoutService::Current().RefreshPayoutOptions();
        ShowMessage(
            "Payout options are currently unavailable.\n\nPlease make sure "
            "<color=yellow>Paypal</color> is available in your country.");
    }
}

void PrizeCardVisualContainer::OnDisable() {
    GlobalCallbacks::PrizeCardClaimedDlg.Unregister(this,
                                                    &PrizeCardVisualContainer::OnPrizeCardClaimed);
    GlobalCallbacks::CurrencyChangedDlg.Unregister(this,
                                                   &PrizeCardVisualContainer::OnCurrencyChanged);
    Hide();
}

void PrizeCardVisualContainer::OnPrizeCardClaimed() {
    Hide();
    Show();
}

// Only the currency is looked at, not the amount; the entries are rebuilt from scratch.
void PrizeCardVisualContainer::OnCurrencyChanged(CurrencyValue value) {
    if (value.currency == Currency::Voucher) {
        Hide();
        Show();
    }
}

void PrizeCardVisualContainer::Show() {
    StopRoutine(show_);
    show_ = StartRoutine(ShowRoutine());
}

// Moves the content left by whole spacings: with 6 places, a value of 0.2 gives -0.2 * 5 * 440 =
// -440, which centres the second place. With one place or none the content stays put.
void PrizeCardVisualContainer::ScrollTo(float value) {
    if (auto content = container.lock(); content && places_ > 1) {
        content->rect().anchoredPosition.x =
            -value * static_cast<float>(places_ - 1) * kPlaceSpacing;
    }
}

void PrizeCardVisualContainer::Hide() {
    // The routine is stopped before the entries go, so a build waiting for its frames cannot
    // scroll or show a message for a strip that is gone.
    StopRoutine(show_);
    show_ = {};
    for (auto& ref : visualItems) {
        if (PrizeCardVisualItem* item = ref.get()) {
            item->gameObject().Destroy();
        }
    }
    for (auto& ref : emptyItems) {
        if (PrizeCardVisualItemEmpty* item = ref.get()) {
            item->gameObject().Destroy();
        }
    }
    visualItems.clear();
    emptyItems.clear();
    // The next build starts again at x = 0; without this its entries would continue to the right
    // of the old ones.
    places_ = 0;
}

FrameRoutine PrizeCardVisualContainer::ShowRoutine() {
    PrizeCardSaveManager* prizes = Prizes();
    auto parent = container.lock();
    if (prizes == nullptr || !parent || !itemTemplate) {
        co_return;
    }
    // A local copy, so changing states in the manager below does not disturb the loop.
    const std::vector<PrizeCardItem> items = prizes->GetAllPrizes();
    // Minus one means none found, while lastClaimed starts at 0 so that an empty strip still has a
    // valid target.
    std::int32_t inProgress = -1, firstLocked = -1, lastClaimed = 0;
    bool firstUnclaimedSeen = false;
    bool promoted = false;
    // Side by side: stacked, each place would lie under the ones made after it.
    const auto place = [this](HostObject& entry) {
        // The counter advances with each entry, giving x = 0, 440, 880, and free places continue
        // where the cards end.
        entry.rect().anchoredPosition = {static_cast<float>(places_++) * kPlaceSpacing, 0};
    };
    for (std::size_t n = 0; n < items.size(); ++n) {
        const auto i = static_cast<std::int32_t>(n);
        PrizeCardItem item = items[n];
        PrizeCardVisualItem& entry = itemTemplate(*parent);
        place(entry.gameObject());
        visualItems.emplace_back(&entry);
        if (!firstUnclaimedSeen && item.state != PrizeCardState::Claimed) {
            firstUnclaimedSeen = true;
            // Only the first card not yet claimed can be the next one to reveal.
            if (item.state == PrizeCardState::Locked) {
                // The local copy is changed along with the manager, because Init below draws from
                // the copy.
                item.state = PrizeCardState::ToReveal;
                prizes->ChangeState(i, PrizeCardState::ToReveal);
                promoted = true;
                inProgress = i;
                entry.Init(item);
                continue;
            }
        }
        switch (item.state) {
            case PrizeCardState::ToReveal:
            case PrizeCardState::InProgress:
            case PrizeCardState::ToClaim:
                // Overwritten by each later match, so the last card in work is the one scrolled
                // to.
                inProgress = i;
                break;
            case PrizeCardState::Locked:
                if (firstLocked < 0) {
                    firstLocked = i;
                }
                break;
            case PrizeCardState::Claimed:
                lastClaimed = i;
                break;
            default:
                break;
        }
        entry.Init(item);
    }
    if (promoted && SaveManager::exists()) {
        SaveManager::instance()->RequestSave();
    }
    const std::int32_t empty = emptyTemplate ? prizes->GetAvailableSlots() : 0;
    for (std::int32_t k = 0; k < empty; ++k) {
        PrizeCardVisualItemEmpty& entry = emptyTemplate(*parent);
        place(entry.gameObject());
        emptyItems.emplace_back(&entry);
    }

    for (int f = 0; f < kFramesBeforeScroll; ++f) {
        co_await EndOfFrame{};
    }
    // Cards in work come first, then locked ones, then the last claimed. Claimed, Locked, Locked
    // with 3 free places promotes card 1, so the bar goes to 1 / 5.
    const std::int32_t target =
        inProgress >= 0 ? inProgress : (firstLocked >= 0 ? firstLocked : lastClaimed);
    const auto places = static_cast<std::int32_t>(items.size()) + empty;
    if (Scrollbar* bar = scrollbar.get()) {
        bar->direction = Scrollbar::Direction::LeftToRight;
        // A single place has nowhere to scroll to.
        bar->SetValue(places > 1 ? static_cast<float>(target) / static_cast<float>(places - 1)
                                 : 0.0f);
        ScrollTo(bar->value);  // also when the value was already there
    }

    // Fetched again, since frames have passed since the first lookup.
    PrizeCardSaveManager* now = Prizes();
    if (now != nullptr && now->HaveBadPrize()) {
        ShowMessage(
            "You have no more space to store the latest super win.\n Reveal the first ones, so you "
            "don't miss out in the future!");
        // Clearing the flag and saving it keeps the message from returning at the next opening.
        now->DismisBadPrize();
        if (SaveManager::exists()) {
            SaveManager::instance()->RequestSave();
        }
    }
}

}  // namespace pw
