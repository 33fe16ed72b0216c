/*
 * Assembles the developer notice from the shared layout pieces, stores its label and button in the
 * behaviour, and drops the button's listeners on clean-up.
 */
#include "ui/develop_popup_behaviour.h"

#include "ui/popup_layout.h"

namespace pw {

void DevelopPopupBehaviour::CleanUp() {
    if (Button* ok = okAction.get()) {
        // Takes off every click handler, including those added by whoever opened the popup.
        ok->onClick.RemoveAllListeners();
    }
}

DevelopPopupBehaviour& BuildDevelopPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "DevelopPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 600});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 60}, {760, 360});
    Button& ok = PopupLayout::TextButton(panel, "OkButton", "OK", {0, -200});

    auto& popup = root.AddComponent<DevelopPopupBehaviour>();
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.description = &description;
    popup.okAction = &ok;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
