#pragma once

#include "persistence/common_save_controller.h"

namespace pw {

// The offerwall's feature record; it has no daily reset of its own.
class AdjoeSaveController : public CommonSaveController {
  public:
    AdjoeFeatureSave* adjoe = nullptr;

    void Load(const Config& config, SaveObject& saveObject) override;
    void ForceGeneralReset(const Config& config, bool isFirstTime) override;
};

}  // namespace pw
