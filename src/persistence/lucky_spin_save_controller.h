#pragma once

#include "persistence/common_save_controller.h"

namespace pw {

// The lucky wheel's record: its plays, per-reward counters and the daily refill of its spins.
class LuckySpinSaveController : public CommonSaveController {
  public:
    LuckySpinFeatureSave* luckySpin = nullptr;

    // The counters start again from zero with every load.
    void Load(const Config& config, SaveObject& saveObject) override;
    void ForceGeneralReset(const Config& config, bool isFirstTime) override;
};

}  // namespace pw
