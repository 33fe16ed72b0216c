/*
 * Decides on enabling whether the entry button stays visible. An active blocking object or
 * enabledFromStart leaves it shown; otherwise a routine waits for the save manager and hides the
 * button if there is no save or no payout yet.
 */
#include "slots/lucky_slots_button.h"

#include "persistence/save_manager.h"

namespace pw {

void LuckySlotsButton::OnEnable() {
    for (const auto& ref : blockingObjects) {
        if (auto object = ref.lock(); object && object->activeInHierarchy()) {
            return;
        }
    }
    if (enabledFromStart) {
        return;
    }
    StartRoutine(HideUnlessPaidOut());
}

FrameRoutine LuckySlotsButton::HideUnlessPaidOut() {
    if (!SaveManager::exists()) {
        co_await Until{[] { return SaveManager::exists(); }};
    }
    const SaveObject* save = SaveManager::instance()->saveObject();
    if (save == nullptr || !save->madePayout) {
        gameObject().SetActive(false);
    }
}

}  // namespace pw
