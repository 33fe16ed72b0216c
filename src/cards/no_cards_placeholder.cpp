/*
 * Shows the out-of-cards panel while the card allowance is empty and runs the wait that ends it.
 * Enabling subscribes to three global events and starts a one-time check of the loaded save; both
 * the events and the check end in Show or Hide. Show starts the countdown, which on expiry resets
 * the allowance, requests a save, brings up the next card and hides the panel. The shared
 * countdown_ id lets Show and Hide stop a running wait.
 */
#include "cards/no_cards_placeholder.h"

#include "cards/card_container.h"
#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "economy/csv_loading_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/save_manager.h"

namespace pw {
namespace {

// A manager that exists but has not loaded counts as absent, so callers need only one null test.
BasicCardSaveManager* BasicCards() {
    BasicCardSaveManager* m = BasicCardSaveManager::instance();
    return m != nullptr && m->isLoaded() ? m : nullptr;
}

}  // namespace

void NoCardsPlaceholder::OnEnable() {
    GlobalCallbacks::OutOfCardsDlg.Register(this, &NoCardsPlaceholder::OnOutOfCards);
    GlobalCallbacks::NewTopCardDlg.Register(this, &NoCardsPlaceholder::OnNewTopCard);
    GlobalCallbacks::OnShowLuckyWheel.Register(this, &NoCardsPlaceholder::OnShowLuckyWheel);
    StartRoutine(CheckWhenReady());
}

void NoCardsPlaceholder::OnDisable() {
    GlobalCallbacks::OutOfCardsDlg.Unregister(this, &NoCardsPlaceholder::OnOutOfCards);
    GlobalCallbacks::NewTopCardDlg.Unregister(this, &NoCardsPlaceholder::OnNewTopCard);
    GlobalCallbacks::OnShowLuckyWheel.Unregister(this, &NoCardsPlaceholder::OnShowLuckyWheel);
    countdown_ = {};
}

// The waits run in order, so the allowance is read only once the tables, the save and the card
// manager are ready.
FrameRoutine NoCardsPlaceholder::CheckWhenReady() {
    co_await Until{[] {
        const CsvLoadingManager* csv = CsvLoadingManager::instance();
        return csv != nullptr && csv->loadingFinished;
    }};
    co_await Until{[] { return SaveManager::exists(); }};
    co_await Until{[] { return BasicCards() != nullptr; }};
    if (BasicCards()->GetAvailable() <= 0) {
        Show();
    } else {
        Hide();
    }
}

void NoCardsPlaceholder::OnOutOfCards() {
    if (BasicCardSaveManager* basic = BasicCards()) {
        basic->RefreshTimer();
    }
    Show();
}

void NoCardsPlaceholder::OnNewTopCard(BasicScratchCard* /*card*/) {
    Hide();
}

void NoCardsPlaceholder::OnShowLuckyWheel() {
    Hide();
}

void NoCardsPlaceholder::Show() {
    if (auto panel = visual.lock()) {
        panel->SetActive(true);
    }
    // Without this stop, a second out-of-cards event would leave two countdowns, and each would
    // reset the allowance.
    StopRoutine(countdown_);
    countdown_ = StartRoutine(Countdown());
}

void NoCardsPlaceholder::Hide() {
    if (auto panel = visual.lock()) {
        panel->SetActive(false);
    }
    // A countdown left running behind a hidden panel would refill an allowance that is not
    // empty.
    StopRoutine(countdown_);
    countdown_ = {};
}

FrameRoutine NoCardsPlaceholder::Countdown() {
    BasicCardSaveManager* basic = BasicCards();
    // Without a loaded manager the refresh time is tick 0, which lies in the past, so the loop is
    // skipped.
    const DateTime refresh(basic != nullptr ? basic->GetRefreshTimeInTicks() : 0);
    while (refresh > TimerUtility::CurrentTime()) {
        const double remaining = (refresh - TimerUtility::CurrentTime()).TotalSeconds();
        if (Label* text = cooldownText.get()) {
            text->text = "Come back in\n" + TimerUtility::FormatSeconds(remaining, false);
        }
        co_await Seconds{1};
    }
    // From here on the countdown is done: hiding below must not end this routine half-way.
    countdown_ = {};
    // Looked up again, because the wait above may have spanned many frames since the first lookup.
    if (BasicCardSaveManager* ready = BasicCards()) {
        ready->PerformGeneralReset();
    }
    if (SaveManager::exists()) {
        SaveManager::instance()->RequestSave();
    }
    if (CardContainer* container = CardContainer::instance()) {
        container->ShowNextCard();
        container->ActivateTopCard();
    }
    Hide();
}

}  // namespace pw
