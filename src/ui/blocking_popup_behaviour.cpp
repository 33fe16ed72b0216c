/*
 * Assembles the blocking popup from the shared layout pieces, with a root, an overlay, a panel and
 * a description that starts empty, then attaches the behaviour and hands it back to the caller.
 */
#include "ui/blocking_popup_behaviour.h"

#include "ui/popup_layout.h"

namespace pw {

BlockingPopupBehaviour& BuildBlockingPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "BlockingPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 500});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 0}, {760, 400});

    auto& popup = root.AddComponent<BlockingPopupBehaviour>();
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.description = &description;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
