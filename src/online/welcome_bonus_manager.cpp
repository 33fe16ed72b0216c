/*
 * Creation of the manager starts a routine that waits for the online manager to be initialized and
 * then for a save manager to exist. A save already marked as delivered ends it at once; otherwise
 * it claims the bonus, marks the save, requests a write and refreshes the vault. An unsuccessful
 * claim waits and starts a new routine, which checks the save again.
 */
#include "online/welcome_bonus_manager.h"

#include "host/log.h"
#include "online/online_manager.h"
#include "persistence/save_manager.h"

namespace pw {

void WelcomeBonusManager::OnCreated() {
    StartRoutine(AddWelcomeBonus(0));
}

FrameRoutine WelcomeBonusManager::AddWelcomeBonus(double delay) {
    co_await Until{[] {
        auto* online = OnlineManager::instance();
        return online != nullptr && online->isInitialized();
    }};
    co_await Until{[] { return SaveManager::exists(); }};
    SaveObject* save = SaveManager::instance()->saveObject();
    if (save->welcomeBonusDelivered) {
        welcomeBonusAwarded_ = true;
        co_return;
    }
    Task<bool> consume = OnlineManager::instance()->OnlineSdkRawObject()->ConsumeWelcomeBonus();
    co_await TaskCompletion(consume);
    // The wait does not rethrow a fault, so IsFaulted is tested before Result; a fault and a false
    // result both lead to the retry.
    if (!consume.IsFaulted() && consume.Result()) {
        welcomeBonusAwarded_ = true;
        // The save may have been replaced by a profile download meanwhile.
        SaveManager* saves = SaveManager::instance();
        if (saves != nullptr && saves->saveObject() != nullptr) {
            saves->saveObject()->welcomeBonusDelivered = true;
            saves->RequestSave();
        }
        if (auto* online = OnlineManager::instance()) {
            online->RefreshVault();
        }
        co_return;
    }
    Log::Warning("Welcome bonus not taken yet; trying again");
    co_await Seconds{delay * delay + 1};
    StartRoutine(AddWelcomeBonus(delay));
}

}  // namespace pw
