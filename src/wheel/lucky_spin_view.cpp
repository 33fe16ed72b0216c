/*
 * Fills the lucky spin's paytable once the configuration has loaded, and switches the feature's
 * objects on and off. Start and later enables go through StartFill, which starts a routine unless
 * the table is filled or a routine is still running. That routine waits for the load and writes
 * the rewards into the rows, while the button handlers work independently of it.
 */
#include "wheel/lucky_spin_view.h"

#include <cstddef>

#include "economy/csv_loading_manager.h"
#include "economy/number_format.h"

namespace pw {
namespace {

// Does nothing when the object is gone or was never set.
void SetActive(const std::weak_ptr<HostObject>& ref, bool on) {
    if (auto object = ref.lock()) {
        object->SetActive(on);
    }
}

bool ConfigLoaded() {
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    return csv != nullptr && csv->loadingFinished;
}

}  // namespace

void LuckySpinView::Start() {
    started_ = true;
    StartFill();
}

void LuckySpinView::OnEnable() {
    // An enable before Start leaves the fill to Start. A later one tries again if the table is
    // still unfilled.
    if (started_) {
        StartFill();
    }
}

void LuckySpinView::StartFill() {
    if (paytableFilled_ || (fill_.Valid() && loop().IsRoutineRunning(fill_))) {
        return;
    }
    fill_ = StartRoutine(FillPaytableWhenReady());
}

FrameRoutine LuckySpinView::FillPaytableWhenReady() {
    if (!ConfigLoaded()) {
        co_await Until{[] { return ConfigLoaded(); }};
    }
    // The configuration never changes once built: without lucky-spin rewards now there will
    // be none later, so nothing is left waiting.
    if (!CsvLoadingManager::instance()->config.luckySpinRewards.empty()) {
        FillPaytable();
    }
}

void LuckySpinView::FillPaytable() {
    auto rows = rewardsParent.lock();
    if (!rows) {
        // Leaves paytableFilled_ false, so a later enable can try again.
        return;
    }
    const auto& list = CsvLoadingManager::instance()->config.luckySpinRewards;
    // Stops at the shorter of the two: with 3 rows and 2 rewards, rows 0 and 1 are written and row
    // 2 keeps its text.
    for (std::size_t i = 0; i < rows->childCount() && i < list.size(); ++i) {
        HostObject* row = rows->GetChild(i);
        const RewardData& reward = list[i];
        if (HostObject* value = row->GetChild(1)) {
            if (auto* label = value->GetComponent<Label>()) {
                // Only the first entry of a reward is shown, and a reward without entries clears
                // the text.
                label->text = reward.item.rewards.empty()
                                  ? std::string()
                                  : FormatNumber(reward.item.rewards.front().value, "G");
            }
        }
        if (HostObject* chance = row->GetChild(2)) {
            if (auto* label = chance->GetComponent<Label>()) {
                // The chance is already a percentage: 62.5 is shown as 62.50% without being
                // multiplied by 100.
                label->text = FormatNumber(static_cast<double>(reward.chance), "F2") + "%";
            }
        }
    }
    paytableFilled_ = true;
}

void LuckySpinView::GoToLuckySpin() {
    SetActive(luckySpinFeature, true);
}

void LuckySpinView::GoToMainMenu() {
    SetActive(luckySpinFeature, false);
}

void LuckySpinView::OpenPaytable() {
    SetActive(PaytableScreen, true);
}

void LuckySpinView::ClosePaytable() {
    SetActive(PaytableScreen, false);
}

void LuckySpinView::ToggleLuckySpinAvailable(bool isAvailable) {
    SetActive(availableBtn, isAvailable);
}

void LuckySpinView::DisableVisuals() {
    SetActive(luckySpinButton, false);
}

void LuckySpinView::EnableVisuals() {
    SetActive(luckySpinButton, true);
}

}  // namespace pw
