/*
 * Binds the lucky spin record in the save object, corrects its cooldown and sizes its reward
 * counters, and sets the spin count on a general reset.
 */
#include "persistence/lucky_spin_save_controller.h"

#include "core/timer_utility.h"
#include "persistence/inventory_manager.h"

namespace pw {

void LuckySpinSaveController::Load(const Config& cfg, SaveObject& saveObject) {
    luckySpin = &saveObject.luckySpin;
    Take(*luckySpin, cfg, saveObject);
    // This record keeps its cooldown end in Unix seconds.
    BringRefreshIntoRange(TimerUtility::ConvertToTimestamp(DateTime::MinValue()),
                          TimerUtility::ConvertToTimestamp(
                              TimerUtility::CurrentTime() +
                              TimeSpan(config.luckySpin.refreshTimer * TimeSpan::kTicksPerSecond)),
                          "Lucky spin");
    // Sized from the configuration, so the list follows the rewards configured now, not those of
    // an earlier session.
    InitRewardList(config.luckySpinRewards.size());
}

// Sets the count instead of adding to it, so unused spins do not pile up; without an inventory
// nothing happens.
void LuckySpinSaveController::ForceGeneralReset(const Config& cfg, bool) {
    if (auto* inventory = InventoryManager::instance()) {
        inventory->SetCount(Currency::LuckySpin, cfg.luckySpin.spinsPerAd);
    }
}

}  // namespace pw
