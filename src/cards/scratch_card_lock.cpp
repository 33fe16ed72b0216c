/*
 * Waits for its card to become the top one, through a flag on enabling or a callback, then
 * activates it and shows one tutorial hint.
 */
#include "cards/scratch_card_lock.h"

#include "core/global_callbacks.h"
#include "persistence/basic_card_save_manager.h"

namespace pw {

void ScratchCardLock::OnEnable() {
    GlobalCallbacks::NewTopCardDlg.Register(this, &ScratchCardLock::OnNewTopCard);
    myCard = GetComponent<BasicScratchCard>();
    // The flag outlasts disabling, so a top card is unlocked again at each enabling; Unlock needs
    // myCard fetched first.
    if (isTopCard) {
        Unlock();
    }
}

void ScratchCardLock::OnDisable() {
    GlobalCallbacks::NewTopCardDlg.Unregister(this, &ScratchCardLock::OnNewTopCard);
}

void ScratchCardLock::OnNewTopCard(BasicScratchCard* card) {
    if (card != nullptr && card == myCard.get()) {
        isTopCard = true;
        Unlock();
    }
}

void ScratchCardLock::Unlock() {
    if (BasicScratchCard* card = myCard.get()) {
        card->Activate();
    }
    BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    if (basic != nullptr && basic->HasShownTutorial()) {
        if (auto hint = regularTutorial.lock()) {
            hint->SetActive(true);
        }
        return;
    }
    // Recorded on first showing so later unlocks take the regular branch; with no save manager the
    // first-time hint shows unrecorded.
    if (basic != nullptr) {
        basic->SetHasShownTutorial();
    }
    if (auto hint = firstTimeTutorial.lock()) {
        hint->SetActive(true);
    }
}

}  // namespace pw
