#include "persistence/lucky_slots_save_controller.h"

#include "core/timer_utility.h"
#include "persistence/inventory_manager.h"

namespace pw {

void LuckySlotsSaveController::Load(const Config& cfg, SaveObject& saveObject) {
    slots = &saveObject.luckySlots;
    Take(*slots, cfg, saveObject);
    // The refill moment is in ticks.
    BringRefreshIntoRange(0,
                          (TimerUtility::CurrentTime() +
                           TimeSpan(config.luckySlots.refreshTimer * TimeSpan::kTicksPerSecond))
                              .Ticks(),
                          "Lucky slots");
    if (!slots->discovered) {
        Discover();
    }
}

void LuckySlotsSaveController::Discover() {
    CommonSaveController::Discover();
    CheckAndPerformGeneralReset(config, true);
    // A player from before this set-up may already have a running jackpot; it is kept.
    if (slots->jackpot <= 0) {
        slots->jackpot = GetRandomValue(minRandom, maxRandom, step);
    }
    InitRewardList(config.luckySlotsRewards.size());
}

void LuckySlotsSaveController::ForceGeneralReset(const Config& cfg, bool) {
    if (auto* inventory = InventoryManager::instance()) {
        inventory->SetCount(Currency::LuckySlots, cfg.general.freeSlots);
    }
}

void LuckySlotsSaveController::UpdateJackpot(std::int32_t added) {
    // Saturates rather than wrap around into a negative jackpot.
    slots->jackpot = SaturatingAdd(slots->jackpot, added);
}

void LuckySlotsSaveController::IncreaseJackpotRandomly() {
    UpdateJackpot(GetRandomValue(minUpdate, maxUpdate, step));
    if (slots->jackpot >= maxMax) {
        slots->jackpot = GetRandomValue(minMin, minRandom, step);
    }
}

}  // namespace pw
