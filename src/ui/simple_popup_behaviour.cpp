/*
 * Builds the message popup's objects under a parent and hands the widgets to the behaviour
 * component, whose clean-up takes the listeners off the ok button.
 */
#include "ui/simple_popup_behaviour.h"

#include "ui/popup_layout.h"

namespace pw {

void SimplePopupBehaviour::CleanUp() {
    // Without a button to point at there is nothing to detach.
    if (Button* ok = okAction.get()) {
        ok->onClick.RemoveAllListeners();
    }
}

SimplePopupBehaviour& BuildSimplePopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "SimplePopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 700});
    // The text starts empty, to be filled later through `description`.
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 60}, {760, 420});
    Button& ok = PopupLayout::TextButton(panel, "OkButton", "OK", {0, -250});
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<SimplePopupBehaviour>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.description = &description;
    popup.okAction = &ok;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
