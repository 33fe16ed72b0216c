/*
 * Ties the slots machine to the lucky-slots save, the loaded configuration and the entry button.
 * Start and OnEnable each launch a routine that waits until configuration and save are loaded; the
 * enable routine also waits for started_, so DoEnable cannot overtake the start. The overrides
 * look up the save manager on each call and do without it when it is absent. The minigame methods
 * swap the machine and its entry button, and do nothing while a wheel spins.
 */
#include "slots/lucky_slots_machine.h"

#include <string>

#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "economy/csv_loading_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "wheel/spinning_wheel.h"

namespace pw {

bool LuckySlotsMachine::ServicesReady() {
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    const LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance();
    return csv != nullptr && csv->loadingFinished && slots != nullptr && slots->isLoaded();
}

void LuckySlotsMachine::Start() {
    StartRoutine(StartWhenReady());
}

FrameRoutine LuckySlotsMachine::StartWhenReady() {
    if (!ServicesReady()) {
        co_await Until{[] { return ServicesReady(); }};
    }
    const Config& config = CsvLoadingManager::instance()->config;
    Init(Currency::LuckySlots, config.luckySlots, config.luckySlotsRewards);
    if (Label* label = secondButtonText.get()) {
        label->text = "Spin <sprite index=" + std::to_string(SpriteIndex(Currency::Coin)) + "> " +
                      std::to_string(config.luckySlots.coinPrice);
    }
    DoStart();
}

void LuckySlotsMachine::OnEnable() {
    // Stops a wait left over from an earlier enable, so that switching off and on quickly does not
    // lead to two DoEnable calls.
    StopRoutine(enable_);
    enable_ = StartRoutine(EnableWhenReady());
}

FrameRoutine LuckySlotsMachine::EnableWhenReady() {
    if (!ServicesReady() || !started_) {
        // Both conditions are tested together on each check, as the two routines may finish their
        // waits in either order.
        co_await Until{[this] { return ServicesReady() && started_; }};
    }
    co_await EndOfFrame{};
    DoEnable();
}

ProtectedLong LuckySlotsMachine::GetTimer() {
    const LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance();
    // Gives 0 while the save is missing or not loaded, which a caller cannot tell from a stored 0.
    return ProtectedLong(slots != nullptr && slots->isLoaded() ? slots->GetRefresh() : 0);
}

// `seconds` counts from now: 600 stores the moment ten minutes ahead. Before the save is loaded
// the call is dropped, and no save is requested.
void LuckySlotsMachine::SetTimer(std::int64_t seconds) {
    LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance();
    if (slots == nullptr || !slots->isLoaded()) {
        return;
    }
    // This record keeps its refill moment in ticks.
    slots->SetRefresh(
        (TimerUtility::CurrentTime() + TimeSpan::FromSeconds(static_cast<double>(seconds)))
            .Ticks());
    RequestSave();
}

void LuckySlotsMachine::IncrementSpins(const FeaturePlayedResult& result) {
    if (LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance()) {
        slots->AddPlayed(1);
        // A spin marked isFTUE counts as played but leaves the reward counts as they were.
        if (!result.isFTUE) {
            slots->IncrementRewardCount(result.rewardIndex);
        }
    }
    TrackingService::Current().TrackEvent("slots_regular");
    RequestSave();
    // Sent last, so listeners see the played count already raised. Tracking, the save request and
    // this notice happen even without a save manager.
    GlobalCallbacks::ItemPlayedDlg.NotifyAction(FeatureEnum::LuckySlots);
}

std::int32_t LuckySlotsMachine::GetJackpot() {
    const LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance();
    return slots != nullptr && slots->isLoaded() ? slots->GetJackpot() : 0;
}

void LuckySlotsMachine::IncreaseJackpot() {
    if (LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance()) {
        slots->IncreaseJackpotRandomly();
    }
}

void LuckySlotsMachine::UpdateJackpot(std::int32_t difference) {
    if (LuckySlotsSaveManager* slots = LuckySlotsSaveManager::instance()) {
        slots->UpdateJackpot(difference);
    }
}

void LuckySlotsMachine::ShowButton(bool on) {
    if (auto button = myButton.lock()) {
        button->SetActive(on);
    }
}

void LuckySlotsMachine::OpenMinigame() {
    if (SpinningWheel::isWheelSpinning) {
        return;
    }
    gameObject().SetActive(true);
    ShowButton(false);
}

void LuckySlotsMachine::CloseMinigame() {
    if (SpinningWheel::isWheelSpinning) {
        return;
    }
    gameObject().SetActive(false);
    auto screen = parentScreen.lock();
    // The entry button returns only if its screen is still alive and visible; otherwise closing
    // leaves it hidden.
    if (screen && screen->activeInHierarchy()) {
        ShowButton(true);
    }
}

void LuckySlotsMachine::DisableMinigameButton() {
    if (!SpinningWheel::isWheelSpinning) {
        ShowButton(false);
    }
}

void LuckySlotsMachine::EnableMinigameButton() {
    if (!SpinningWheel::isWheelSpinning) {
        ShowButton(true);
    }
}

}  // namespace pw
