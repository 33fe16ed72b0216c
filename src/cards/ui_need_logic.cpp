/*
 * Keeps a widget from starting before the services it needs are there. Enabling the gate clears
 * its flag and starts Check, which goes through the requested services one after another and then
 * sets the flag; Wait polls that flag for a widget on the same object.
 */
#include "cards/ui_need_logic.h"

#include "cards/rewarded_ads.h"
#include "economy/csv_loading_manager.h"
#include "persistence/save_manager.h"
#include "ui/local_notifications_manager.h"
#include "ui/runtime_values.h"

namespace pw {

void UiNeedLogic::OnEnable() {
    isDone_ = false;
    StartRoutine(Check());
}

FrameRoutine UiNeedLogic::Check() {
    co_await Until([] { return RuntimeValues::exists(); });
    if (items.save) {
        co_await Until([] { return SaveManager::exists(); });
    }
    if (items.csv) {
        co_await Until([] {
            auto* csv = CsvLoadingManager::instance();
            return csv != nullptr && csv->loadingFinished;
        });
    }
    if (items.notifications) {
        co_await Until([] { return LocalNotificationsManager::exists(); });
    }
    if (items.ads) {
        co_await Until([] { return RewardedAds::IsLive(); });
    }
    isDone_ = true;
}

FrameRoutine UiNeedLogic::Wait(const Component& caller) {
    const UiNeedLogic* gate = caller.gameObject().GetComponent<UiNeedLogic>();
    if (gate == nullptr) {
        co_await NextFrame{};
        co_return;
    }
    // The gate may be destroyed during the wait, which then ends as well. The local reference
    // lives in the suspended routine, so its address stays valid for the lambda.
    const ComponentRef<UiNeedLogic> ref(const_cast<UiNeedLogic*>(gate));
    const ComponentRef<UiNeedLogic>* cell = &ref;
    co_await Until([cell] { return !*cell || (*cell)->IsDone(); });
}

}  // namespace pw
