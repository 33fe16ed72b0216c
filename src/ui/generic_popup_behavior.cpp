/*
 * Starts the delayed enabling of the yes and no buttons whenever a question popup is enabled,
 * strips their click listeners at clean-up, and builds the plain popup from the shared question
 * template.
 */
#include "ui/generic_popup_behavior.h"

#include "ui/popup_layout.h"

namespace pw {

void GenericPopupBehavior::OnEnable() {
    if (Button* yes = yesAction.get()) {
        DelayEnableButton(*yes);
    }
    if (Button* no = noAction.get()) {
        DelayEnableButton(*no);
    }
}

void GenericPopupBehavior::CleanUp() {
    if (Button* yes = yesAction.get()) {
        yes->onClick.RemoveAllListeners();
    }
    if (Button* no = noAction.get()) {
        no->onClick.RemoveAllListeners();
    }
}

GenericPopupBehavior& BuildGenericPopup(HostObject& parent) {
    return BuildQuestionPopup<GenericPopupBehavior>(parent, "GenericPopup");
}

}  // namespace pw
