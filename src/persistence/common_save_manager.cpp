/*
 * Puts off a feature's save access until what it depends on is there. A routine started on
 * creation waits in turn for the configuration, the save manager and the inventory, then has the
 * subclass build the controller and runs the daily check. The accessors fetch the controller anew
 * on each call, so they fall back to defaults if the save manager comes to hold another save
 * object.
 */
#include "persistence/common_save_manager.h"

#include "persistence/inventory_manager.h"

namespace pw {

void CommonSaveManager::OnCreated() {
    StartLoading();
}

void CommonSaveManager::OnEnable() {
    // Switching the object off ends the load routine; coming back picks the wait up again.
    if (loadingStarted_ && controller_ == nullptr && !loop().IsRoutineRunning(loading_)) {
        StartLoading();
    }
}

void CommonSaveManager::StartLoading() {
    loadingStarted_ = true;
    loading_ = StartRoutine(LoadWhenReady());
}

FrameRoutine CommonSaveManager::LoadWhenReady() {
    co_await Until{[] {
        auto* csv = CsvLoadingManager::instance();
        return csv != nullptr && csv->loadingFinished;
    }};
    co_await Until{[] { return SaveManager::exists(); }};
    // Loaded, not merely there: the daily reset of the spin features writes spin counts.
    co_await Until{[] {
        auto* inventory = InventoryManager::instance();
        return inventory != nullptr && inventory->isLoaded();
    }};
    InstantiateWhenLoaded();
    // Must come after the controller is made, since the check is silently dropped without one.
    CheckAndPerformGeneralReset(false);
}

bool CommonSaveManager::isLoaded() const {
    if (controller_ == nullptr || controller_->save == nullptr) {
        return false;
    }
    auto* saveManager = SaveManager::instance();
    // Compares addresses: once the save manager holds a different object, the controller's record
    // pointer belongs to the old one and must not be used.
    return saveManager != nullptr && saveManager->saveObject() == controller_->saveObject();
}

std::int32_t CommonSaveManager::GetPlayed() const {
    auto* c = controller();
    return c != nullptr ? c->GetPlayed() : 0;
}

void CommonSaveManager::AddPlayed(std::int32_t diff) {
    if (auto* c = controller()) {
        c->AddPlayed(diff);
    }
}

void CommonSaveManager::ResetPlayed() {
    if (auto* c = controller()) {
        c->ResetPlayed();
    }
}

std::int64_t CommonSaveManager::GetRefresh() const {
    auto* c = controller();
    return c != nullptr ? c->GetRefresh() : 0;
}

void CommonSaveManager::SetRefresh(std::int64_t ticks) {
    if (auto* c = controller()) {
        c->SetRefresh(ticks);
    }
}

const std::vector<std::int32_t>& CommonSaveManager::GetRewardCountList() const {
    // The function returns a reference, so the empty list has to outlive the call; an automatic
    // local would dangle.
    static const std::vector<std::int32_t> none;
    auto* c = controller();
    return c != nullptr ? c->GetRewardCountList() : none;
}

void CommonSaveManager::ResetRewardCount() {
    if (auto* c = controller()) {
        c->ResetRewardCount();
    }
}

void CommonSaveManager::IncrementRewardCount(std::int32_t index) {
    if (auto* c = controller()) {
        c->IncrementRewardCount(index);
    }
}

void CommonSaveManager::CheckAndPerformGeneralReset(bool firstTime) {
    if (auto* c = controller()) {
        c->CheckAndPerformGeneralReset(c->config, firstTime);
    }
}

}  // namespace pw
