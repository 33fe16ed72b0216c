/*
 * Forwards the jackpot and minigame symbol calls to the controller that typed() returns. When
 * there is none, reads give SymbolType::None or 0 and changes are dropped, so callers need no null
 * check of their own.
 */
#include "persistence/lucky_slots_save_manager.h"

namespace pw {

SymbolType LuckySlotsSaveManager::GetMinigameSymbol() const {
    auto* c = typed();
    return c != nullptr ? c->GetMinigameSymbol() : SymbolType::None;
}

void LuckySlotsSaveManager::SetMinigameSymbol(SymbolType symbol) {
    if (auto* c = typed()) {
        c->SetMinigameSymbol(symbol);
    }
}

std::int32_t LuckySlotsSaveManager::GetJackpot() const {
    auto* c = typed();
    return c != nullptr ? c->GetJackpot() : 0;
}

void LuckySlotsSaveManager::UpdateJackpot(std::int32_t added) {
    if (auto* c = typed()) {
        c->UpdateJackpot(added);
    }
}

void LuckySlotsSaveManager::IncreaseJackpotRandomly() {
    if (auto* c = typed()) {
        c->IncreaseJackpotRandomly();
    }
}

}  // namespace pw
