/*
 * Builds the offerwall victory popup under a given parent and closes it on redeem. The builder
 * lays out the texts and buttons first, then adds the component and hands it references to them.
 * Redeem hides the popup without invoking the ok button, so whatever listens to ok does not run.
 */
#include "cards/victory_popup_adjoe_behaviour.h"

#include "ui/popup_layout.h"

namespace pw {

void VictoryPopupAdjoeBehaviour::Redeem() {
    // A press while the popup is already closing or inactive is ignored.
    if (hiding() || !gameObject().activeInHierarchy()) {
        return;
    }
    DisableObject();
}

VictoryPopupAdjoeBehaviour& BuildVictoryPopupAdjoe(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "VictoryPopupAdjoe");
    Button& overlay = PopupLayout::Overlay(root, 0.8f);
    HostObject& panel = PopupLayout::Panel(root, {900, 900});
    PopupLayout::Text(panel, "Title", "Vouchers collected!", {0, 330}, {800, 120}, 64);
    Label& rewardText = PopupLayout::Text(panel, "RewardText", "", {0, 40}, {760, 420}, 48);
    Button& ok = PopupLayout::TextButton(panel, "OkButton", "OK", {-200, -330});
    Button& redeem = PopupLayout::TextButton(panel, "RedeemButton", "Redeem", {200, -330});

    auto& popup = root.AddComponent<VictoryPopupAdjoeBehaviour>();
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.victoryType = VictoryType::Adjoe;
    popup.okAction = &ok;
    popup.rewardText = &rewardText;
    popup.redeemAction = &redeem;
    popup.coversScratchArea = true;
    // The listener holds a weak reference, so a click does nothing once the component is gone.
    redeem.onClick.AddListener([self = ComponentRef<VictoryPopupAdjoeBehaviour>(&popup)] {
        if (VictoryPopupAdjoeBehaviour* shown = self.get()) {
            shown->Redeem();
        }
    });
    return popup;
}

}  // namespace pw
