/*
 * Builds the popup that lists a win and fills it for each show. BuildVictoryPopup creates the
 * parts once and links them to the popup's fields; SetRewardData then writes the amounts, and
 * CleanUp drops the ok listeners so that those of one show do not fire on the next.
 */
#include "ui/victory_popup_behaviour.h"

#include <utility>

#include "ui/popup_layout.h"
#include "ui/super_win.h"

namespace pw {

void VictoryPopupBehaviour::SetRewardData(std::vector<CurrencyValue> rewardStruct) {
    rewards = std::move(rewardStruct);
    std::string text;
    for (const auto& amount : rewards) {
        // Every amount ends its line, the last one too. An empty list gives an empty text, and the
        // label is still switched on.
        text += CurrencyValueExtensions::GetString(amount) + "\n";
    }
    if (Label* label = rewardText.get()) {
        label->text = text;
        label->gameObject().SetActive(true);
    }
}

void VictoryPopupBehaviour::OnEnable() {
    if (Button* ok = okAction.get()) {
        DelayEnableButton(*ok);
    }
}

void VictoryPopupBehaviour::CleanUp() {
    if (Button* ok = okAction.get()) {
        ok->onClick.RemoveAllListeners();
    }
}

VictoryPopupBehaviour& BuildVictoryPopup(HostObject& parent, VictoryType type) {
    HostObject& root = PopupLayout::Root(parent, "VictoryPopup" + VictoryTypeName(type));
    Button& overlay = PopupLayout::Overlay(root, 0.8f);
    HostObject& panel = PopupLayout::Panel(root, {900, 900});
    PopupLayout::Text(panel, "Title", VictoryTypeName(type), {0, 330}, {800, 120}, 64);
    Label& rewardText = PopupLayout::Text(panel, "RewardText", "", {0, 40}, {760, 420}, 48);
    Button& ok = PopupLayout::TextButton(panel, "OkButton", "Collect", {0, -330});
    if (type == VictoryType::SuperWin) {
        HostObject& icon = root.loop().CreateObject("SuperWin", &panel);
        icon.AddComponent<Image>().sprite = "prize_card";
        icon.AddComponent<SuperWin>();
    }

    auto& popup = root.AddComponent<VictoryPopupBehaviour>();
    // This popup has no close button, hence the null where the wait-timer popup passes its own.
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.victoryType = type;
    popup.okAction = &ok;
    popup.rewardText = &rewardText;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
