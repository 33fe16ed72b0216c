/*
 * Builds the yes/no location popup and gives its component both buttons, which it passes to
 * DelayEnableButton on enabling and strips of click listeners on cleanup. The builder adds no
 * answer handlers itself, so whoever opens the popup connects them.
 */
#include "ui/location_permission_popup.h"

#include "ui/popup_layout.h"

namespace pw {

void LocationPermissionPopup::OnEnable() {
    if (Button* yes = yesAction.get()) {
        DelayEnableButton(*yes);
    }
    if (Button* no = noAction.get()) {
        DelayEnableButton(*no);
    }
}

// Removes every click listener, the opener's included, so answers must be connected again before
// another use.
void LocationPermissionPopup::CleanUp() {
    if (Button* yes = yesAction.get()) {
        yes->onClick.RemoveAllListeners();
    }
    if (Button* no = noAction.get()) {
        no->onClick.RemoveAllListeners();
    }
}

LocationPermissionPopup& BuildLocationPermissionPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "LocationPermissionPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 700});
    PopupLayout::Text(panel, "Description", "Allow access to your location?", {0, 60}, {760, 400});
    Button& yes = PopupLayout::TextButton(panel, "YesButton", "Allow", {-180, -250});
    Button& no = PopupLayout::TextButton(panel, "NoButton", "Not now", {180, -250});

    auto& popup = root.AddComponent<LocationPermissionPopup>();
    // The null last argument stands for the close button, which this popup lacks.
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.yesAction = &yes;
    popup.noAction = &no;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
