/*
 * Delays the wheel's first draw until the services it reads are loaded, and ties its visibility to
 * two global callbacks. Start launches a waiting routine that calls Init and hides the wheel if no
 * card is left; OnEnable relaunches that wait if the object went off before it ended. Spins and
 * the cooldown end are written to the lucky-spin record, followed by a save request.
 */
#include "wheel/lucky_spinning_wheel.h"

#include "cards/reward_generator.h"
#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "economy/csv_loading_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"

namespace pw {

bool LuckySpinningWheel::ServicesReady() {
    const CsvLoadingManager* csv = CsvLoadingManager::instance();
    const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    return csv != nullptr && csv->loadingFinished && RewardGenerator::exists() &&
           SaveManager::exists() && basic != nullptr && basic->isLoaded();
}

void LuckySpinningWheel::Start() {
    // Both registrations last until OnDestroy rather than OnDisable, because OnShowLuckyWheel must
    // reach the wheel while its object is off.
    GlobalCallbacks::OutOfCardsDlg.Register(this, &LuckySpinningWheel::OutOfSpins);
    GlobalCallbacks::OnShowLuckyWheel.Register(this, &LuckySpinningWheel::ActivateWheel);
    started_ = true;
    StartInit();
}

void LuckySpinningWheel::OnEnable() {
    SpinningWheel::OnEnable();
    // Switched off before the services were there: the wait starts again.
    if (started_ && !initialized_) {
        StartInit();
    }
}

void LuckySpinningWheel::OnDestroy() {
    GlobalCallbacks::OutOfCardsDlg.Unregister(this, &LuckySpinningWheel::OutOfSpins);
    GlobalCallbacks::OnShowLuckyWheel.Unregister(this, &LuckySpinningWheel::ActivateWheel);
    SpinningWheel::OnDestroy();
}

void LuckySpinningWheel::StartInit() {
    // Start and OnEnable both come here; a wait still running is kept, so Init is not run twice.
    if (init_.Valid() && loop().IsRoutineRunning(init_)) {
        return;
    }
    init_ = StartRoutine(InitWhenReady());
}

FrameRoutine LuckySpinningWheel::InitWhenReady() {
    if (!ServicesReady()) {
        co_await Until{[] { return ServicesReady(); }};
    }
    // Set before OutOfSpins can switch the object off, so the next OnEnable does not start the
    // wait again.
    initialized_ = true;
    Init(Currency::Coin, spinParams, CsvLoadingManager::instance()->config.basicCardRewards);
    if (AvailableCards() <= 0) {
        OutOfSpins();
    }
}

void LuckySpinningWheel::OutOfSpins() {
    // Auto-spin ends with the cards; a hidden wheel cannot be pressed to end it.
    SetIsAutoSpin(false);
    gameObject().SetActive(false);
}

void LuckySpinningWheel::ActivateWheel() {
    gameObject().SetActive(true);
}

ProtectedLong LuckySpinningWheel::GetTimer() {
    const LuckySpinSaveManager* spin = LuckySpinSaveManager::instance();
    return ProtectedLong(spin != nullptr ? spin->GetRefresh() : 0);
}

// Takes a duration, not a point in time: 3600 stores the timestamp one hour from now.
void LuckySpinningWheel::SetTimer(std::int64_t seconds) {
    LuckySpinSaveManager* spin = LuckySpinSaveManager::instance();
    if (spin == nullptr) {
        return;
    }
    // This record keeps its cooldown end as Unix seconds.
    spin->SetRefresh(TimerUtility::ConvertToTimestamp(
        TimerUtility::CurrentTime() + TimeSpan::FromSeconds(static_cast<double>(seconds))));
    if (SaveManager* save = SaveManager::instance()) {
        save->RequestSave();
    }
}

void LuckySpinningWheel::IncrementSpins(const FeaturePlayedResult& result) {
    if (LuckySpinSaveManager* spin = LuckySpinSaveManager::instance()) {
        spin->AddPlayed(1);
        // A spin with isFTUE set still adds to the played count, but its reward index is not
        // counted.
        if (!result.isFTUE) {
            spin->IncrementRewardCount(result.rewardIndex);
        }
    }
    TrackingService::Current().TrackEvent("spin_regular");
    if (SaveManager* save = SaveManager::instance()) {
        save->RequestSave();
    }
    // Sent last, so listeners find the record already updated.
    GlobalCallbacks::ItemPlayedDlg.NotifyAction(FeatureEnum::LuckySpin);
}

}  // namespace pw
