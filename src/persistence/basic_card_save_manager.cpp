/*
 * Gives the game access to the basic card record through the feature's controller, which typed()
 * returns. Each call checks that pointer first: without a controller, getters answer 0 or false
 * and changes are dropped silently. Changes go to the record in memory; nothing here requests a
 * write.
 */
#include "persistence/basic_card_save_manager.h"

namespace pw {

std::int32_t BasicCardSaveManager::GetAvailable() const {
    auto* c = typed();
    return c != nullptr ? c->basic->available : 0;
}

void BasicCardSaveManager::AddAvailable(std::int32_t diff) {
    if (auto* c = typed()) {
        c->basic->available = CommonSaveController::SaturatingAdd(c->basic->available, diff);
    }
}

std::int32_t BasicCardSaveManager::GetTier() const {
    auto* c = typed();
    return c != nullptr ? c->basic->tier : 0;
}

void BasicCardSaveManager::IncrementTier() {
    if (auto* c = typed()) {
        ++c->basic->tier;
    }
}

// The tier is stored as given. The controller clamps it to the tier table on Load: with three
// tiers, a saved 5 becomes 2.
void BasicCardSaveManager::SetTier(std::int32_t tier) {
    if (auto* c = typed()) {
        c->basic->tier = tier;
    }
}

bool BasicCardSaveManager::HasShownTutorial() const {
    auto* c = typed();
    return c != nullptr && c->basic->hasShownTutorial;
}

void BasicCardSaveManager::SetHasShownTutorial() {
    if (auto* c = typed()) {
        c->basic->hasShownTutorial = true;
    }
}

void BasicCardSaveManager::RefreshTimer() {
    if (auto* c = typed()) {
        c->RefreshTimer();
    }
}

std::int64_t BasicCardSaveManager::GetRefreshTimeInTicks() const {
    auto* c = typed();
    return c != nullptr ? c->GetRefreshTimeInTicks() : 0;
}

// Besides refilling the allowance, the controller sets luckyIndex to 0, so the lucky card cadence
// starts over.
void BasicCardSaveManager::PerformGeneralReset() {
    if (auto* c = typed()) {
        c->PerformGeneralReset();
    }
}

bool BasicCardSaveManager::ShouldShowLuckyCard() const {
    auto* c = typed();
    return c != nullptr && c->ShouldShowLuckyCard();
}

}  // namespace pw
