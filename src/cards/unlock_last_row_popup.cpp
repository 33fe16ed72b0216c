/*
 * Passes both buttons to DelayEnableButton whenever the popup is enabled and removes their click
 * listeners on clean-up, skipping a button that is not assigned.
 */
#include "cards/unlock_last_row_popup.h"

namespace pw {

void UnlockLastRowPopup::OnEnable() {
    for (Button* button : {yesAction.get(), noAction.get()}) {
        if (button != nullptr) {
            DelayEnableButton(*button);
        }
    }
}

void UnlockLastRowPopup::CleanUp() {
    for (Button* button : {yesAction.get(), noAction.get()}) {
        if (button != nullptr) {
            button->onClick.RemoveAllListeners();
        }
    }
}

}  // namespace pw
