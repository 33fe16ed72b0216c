#pragma once

#include "persistence/adjoe_save_controller.h"
#include "persistence/common_save_manager.h"

namespace pw {

// The offerwall's persisted feature state: the common counters only.
class AdjoeSaveManager : public FeatureSaveManager<AdjoeSaveManager, AdjoeSaveController> {};

}  // namespace pw
