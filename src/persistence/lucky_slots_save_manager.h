#pragma once

#include <cstdint>

#include "persistence/common_save_manager.h"
#include "persistence/lucky_slots_save_controller.h"

namespace pw {

// The slots machine's persisted state: jackpot, minigame symbol, spins refill and cooldown.
class LuckySlotsSaveManager
    : public FeatureSaveManager<LuckySlotsSaveManager, LuckySlotsSaveController> {
  public:
    SymbolType GetMinigameSymbol() const;
    void SetMinigameSymbol(SymbolType symbol);
    std::int32_t GetJackpot() const;
    void UpdateJackpot(std::int32_t added);
    void IncreaseJackpotRandomly();
};

}  // namespace pw
