#pragma once

#include "persistence/common_save_manager.h"
#include "persistence/lucky_spin_save_controller.h"

namespace pw {

// The lucky wheel's persisted state: plays, reward counters, cooldown and daily spins.
class LuckySpinSaveManager
    : public FeatureSaveManager<LuckySpinSaveManager, LuckySpinSaveController> {};

}  // namespace pw
