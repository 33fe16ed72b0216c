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
    HostObject& root = PopupLayout::Root(parent, "GenericPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 760});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 80}, {760, 440});
    Button& yes = PopupLayout::TextButton(panel, "YesButton", "Yes", {-180, -270});
    Button& no = PopupLayout::TextButton(panel, "NoButton", "No", {180, -270});
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<GenericPopupBehavior>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.description = &description;
    popup.yesAction = &yes;
    popup.noAction = &no;
    popup.yesText = PopupLayout::Caption(yes);
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
