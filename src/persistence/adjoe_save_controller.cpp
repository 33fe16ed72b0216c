/*
 * Binds the controller to the save's adjoe record before the shared load and discovery use it.
 */
#include "persistence/adjoe_save_controller.h"

namespace pw {

void AdjoeSaveController::Load(const Config& cfg, SaveObject& saveObject) {
    adjoe = &saveObject.adjoe;
    Take(*adjoe, cfg, saveObject);
    Discover();
}

void AdjoeSaveController::ForceGeneralReset(const Config&, bool) {}

}  // namespace pw
