/*
 * Runs the jobs that last as long as the service: counting screen time into the save, scheduling a
 * reminder and crediting offerwall vouchers. OnCreated starts two routines, one that ticks each
 * second and one that registers the service callbacks at the end of the frame. LinkOfferwall runs
 * again at each change of the offerwall and follows the payout delegate to its new holder. A
 * payout passes through inventory, save request and currency callback before its popup is shown.
 */
#include "ui/runtime_values.h"

#include <cstdint>

#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "economy/csv_loading_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/offerwall_service.h"
#include "persistence/save_manager.h"
#include "persistence/tracking_service.h"
#include "ui/local_notifications_manager.h"
#include "ui/popup_factory.h"

namespace pw {

void RuntimeValues::OnCreated() {
    loop().SetTargetFrameRate(60);
    StartRoutine(ScreenTimeTick());
    GlobalCallbacks::CoverScratchAreaDlg.Register(this, &RuntimeValues::OnAreaCovered);
    StartRoutine(LinkAtEndOfFrame());
}

void RuntimeValues::OnDestroy() {
    GlobalCallbacks::CoverScratchAreaDlg.Unregister(this, &RuntimeValues::OnAreaCovered);
    // False if the service is destroyed before its first end of frame; these two registrations
    // were then never made.
    if (linked_) {
        LocalNotificationsManager::OnLocalNotificationsWillSchedule.Unregister(
            this, &RuntimeValues::OnLocalNotificationsWillSchedule);
        OfferwallService::Changed.Unregister(this, &RuntimeValues::LinkOfferwall);
    }
    // payouts_ belongs to the offerwall service and may dangle once that is gone. It is used only
    // if a live service still hands out the same pointer.
    if (payouts_ != nullptr && OfferwallService::IsLive() &&
        OfferwallService::Current().OnAdjoePayoutClaimedDelegate() == payouts_) {
        payouts_->Unregister(this, &RuntimeValues::OnAdjoePayout);
    }
}

FrameRoutine RuntimeValues::LinkAtEndOfFrame() {
    co_await EndOfFrame{};
    // There is no suspension between this line and the two registrations, so OnDestroy finds
    // either both made or neither.
    linked_ = true;
    LocalNotificationsManager::OnLocalNotificationsWillSchedule.Register(
        this, &RuntimeValues::OnLocalNotificationsWillSchedule);
    OfferwallService::Changed.Register(this, &RuntimeValues::LinkOfferwall);
    // Changed tells of later arrivals; this direct call picks up an offerwall that is already
    // live.
    LinkOfferwall();
}

void RuntimeValues::LinkOfferwall() {
    GenericVoidDelegate<std::int32_t>* payouts =
        OfferwallService::IsLive() ? OfferwallService::Current().OnAdjoePayoutClaimedDelegate()
                                   : nullptr;
    // A repeated Changed with the same delegate must not register a second time, or one payout
    // could be credited twice.
    if (payouts == payouts_) {
        return;
    }
    // The old holder went with its service; only the new one is ours to register on.
    payouts_ = payouts;
    if (payouts_ != nullptr) {
        payouts_->Register(this, &RuntimeValues::OnAdjoePayout);
    }
}

FrameRoutine RuntimeValues::ScreenTimeTick() {
    co_await Until([] { return SaveManager::exists(); });
    co_await Until([] {
        auto* csv = CsvLoadingManager::instance();
        return csv != nullptr && csv->loadingFinished;
    });
    for (;;) {
        co_await Seconds{1};
        // Looked up afresh on each tick, since the manager or its save object can be absent for a
        // while. Such seconds are not counted.
        auto* save = SaveManager::instance();
        SaveObject* object = save != nullptr ? save->saveObject() : nullptr;
        if (object == nullptr) {
            continue;
        }
        std::int32_t& seconds = object->playerProfile.screenTime;
        // The count stops at the largest value, because a signed overflow would be undefined
        // behaviour.
        if (seconds < INT32_MAX) {
            ++seconds;
        }
        save->RequestSave();
        // Compares for equality, so a threshold is reported only on the tick that reaches it: 899
        // becomes 900 and sends 15, while a stored 900 becomes 901 and sends nothing.
        switch (seconds) {
            case 900:
                TrackingService::Current().TrackUserScreenTimeInMinutes(15);
                break;
            case 1800:
                TrackingService::Current().TrackUserScreenTimeInMinutes(30);
                break;
            case 3600:
                TrackingService::Current().TrackUserScreenTimeInMinutes(60);
                break;
            default:
                break;
        }
    }
}

void RuntimeValues::OnLocalNotificationsWillSchedule() {
    const DateTime at = TimerUtility::CurrentTime() + TimeSpan::FromDays(2);
    LocalNotificationsManager::ScheduleLocalNotificationWithUtcTimestamp(
        kReminderTitle, kReminderMessage, TimerUtility::ConvertToTimestamp(at),
        NotificationGroup::All);
}

void RuntimeValues::OnAdjoePayout(std::int32_t vouchers) {
    if (vouchers <= 0) {
        return;
    }
    if (auto* inventory = InventoryManager::instance()) {
        inventory->AddCount(Currency::Voucher, vouchers, "wheel");
    }
    if (auto* save = SaveManager::instance()) {
        save->RequestSave();
    }
    // Sent after the credit, so a listener that reads the inventory finds the vouchers already
    // there.
    GlobalCallbacks::CurrencyChangedDlg.NotifyAction(CurrencyValue(Currency::Voucher, vouchers));
    StartRoutine(ShowVouchers(vouchers));
}

FrameRoutine RuntimeValues::ShowVouchers(std::int32_t vouchers) {
    // A payout can come before there is a popup factory; waiting here keeps its popup from being
    // lost, while the credit is already done.
    co_await Until([] { return PopupFactory::exists(); });
    if (auto* factory = PopupFactory::instance()) {
        factory->ShowVictoryPopup(VictoryType::Adjoe, {CurrencyValue(Currency::Voucher, vouchers)});
    }
}

}  // namespace pw
