/*
 * Offers a second helping of a win in return for a rewarded ad. DoubleIt hands the ad service a
 * completion callback and then closes the popup through its ok button, so the card flow does not
 * wait for the ad. When the ad completes, CreditDoubled adds the same rewards again, requests a
 * save and shows them in another popup.
 */
#include "cards/victory_popup_double_behaviour.h"

#include <utility>
#include <vector>

#include "cards/rewarded_ads.h"
#include "core/global_callbacks.h"
#include "persistence/inventory_manager.h"
#include "persistence/save_manager.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {
namespace {

void CreditDoubled(const std::vector<CurrencyValue>& rewards) {
    InventoryManager* inventory = InventoryManager::instance();
    for (const CurrencyValue& amount : rewards) {
        if (inventory != nullptr) {
            inventory->AddAmount(amount.currency, amount.value, "doubled with ad");
        }
    }
    // A separate pass after all credits: with 40 coins and 0.5 dollars won, a listener told about
    // the coins already finds the dollars in the balance too.
    for (const CurrencyValue& amount : rewards) {
        GlobalCallbacks::CurrencyChangedDlg.NotifyAction(amount);
    }
    if (SaveManager::exists()) {
        SaveManager::instance()->RequestSave();
    }
    if (PopupFactory* factory = PopupFactory::instance()) {
        factory->ShowVictoryPopup(VictoryType::AnotherReward, rewards, {});
    }
}

}  // namespace

void VictoryPopupDoubleBehaviour::OnEnable() {
    VictoryPopupBehaviour::OnEnable();
    if (Button* button = doubleAction.get()) {
        DelayEnableButton(*button);
    }
}

void VictoryPopupDoubleBehaviour::DoubleIt() {
    // A second press during the closing must not ask for another ad, which could credit the win
    // twice.
    if (hiding() || !gameObject().activeInHierarchy()) {
        return;
    }
    // The rewards are copied into the callback, which needs nothing from this popup and so may run
    // after it has closed or been filled with another win.
    RewardedAds::Current().WatchRewardedAdWithAction(
        kPlacement, [doubled = rewards] { CreditDoubled(doubled); }, {});
    // The play this popup confirms goes on as with ok: closing it bare would leave the card
    // flow waiting (no next card, no super win, no end of the allowance).
    Button* ok = okAction.get();
    // Without listeners Invoke would have no effect and leave the popup open, so it is closed
    // directly in that case.
    if (ok != nullptr && ok->onClick.listenerCount() > 0) {
        ok->onClick.Invoke();
    } else {
        DisableObject();
    }
}

VictoryPopupDoubleBehaviour& BuildVictoryPopupDouble(HostObject& parent, VictoryType type) {
    HostObject& root = PopupLayout::Root(parent, "VictoryPopup" + VictoryTypeName(type));
    Button& overlay = PopupLayout::Overlay(root, 0.8f);
    HostObject& panel = PopupLayout::Panel(root, {900, 1000});
    PopupLayout::Text(panel, "Title", VictoryTypeName(type), {0, 380}, {800, 120}, 64);
    Label& rewardText = PopupLayout::Text(panel, "RewardText", "", {0, 80}, {760, 420}, 48);
    Button& ok = PopupLayout::TextButton(panel, "OkButton", "Collect", {-200, -380});
    Button& twice = PopupLayout::TextButton(panel, "DoubleButton", "Double", {200, -380});

    auto& popup = root.AddComponent<VictoryPopupDoubleBehaviour>();
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.victoryType = type;
    popup.okAction = &ok;
    popup.rewardText = &rewardText;
    popup.doubleAction = &twice;
    popup.coversScratchArea = true;
    twice.onClick.AddListener([self = ComponentRef<VictoryPopupDoubleBehaviour>(&popup)] {
        if (VictoryPopupDoubleBehaviour* shown = self.get()) {
            shown->DoubleIt();
        }
    });
    return popup;
}

}  // namespace pw
