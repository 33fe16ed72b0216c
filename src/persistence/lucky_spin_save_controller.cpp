#include "persistence/lucky_spin_save_controller.h"

#include "persistence/inventory_manager.h"

namespace pw {

void LuckySpinSaveController::Load(const Config& cfg, SaveObject& saveObject) {
    luckySpin = &saveObject.luckySpin;
    Take(*luckySpin, cfg, saveObject);
    InitRewardList(config.luckySpinRewards.size());
}

void LuckySpinSaveController::ForceGeneralReset(const Config& cfg, bool) {
    if (auto* inventory = InventoryManager::instance()) {
        inventory->SetCount(Currency::LuckySpin, cfg.luckySpin.spinsPerAd);
    }
}

}  // namespace pw
