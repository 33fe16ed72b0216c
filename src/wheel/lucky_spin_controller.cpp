#include "wheel/lucky_spin_controller.h"

#include "persistence/save_manager.h"

namespace pw {

void LuckySpinController::OnEnable() {
    StartRoutine(HideWhenSaveLoaded());
}

FrameRoutine LuckySpinController::HideWhenSaveLoaded() {
    // SaveManager::exists() answers whether a save object is held, not only the service.
    if (!SaveManager::exists()) {
        co_await Until{[] { return SaveManager::exists(); }};
    }
    if (LuckySpinView* view = lsView.get()) {
        view->DisableVisuals();
    }
    // The feature stays hidden: nothing here ever shows it again, so nothing waits for it.
}

void LuckySpinController::ForceFeatureAvailable() {
    if (LuckySpinView* view = lsView.get()) {
        view->ToggleLuckySpinAvailable(true);
    }
}

}  // namespace pw
