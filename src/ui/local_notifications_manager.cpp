/*
 * Keeps a table of reminders by title and passes it to the phone only while the game is paused. A
 * pause first lets listeners add reminders, then sends those still ahead and forgets those already
 * due. Resuming cancels everything on the phone but leaves the table alone, so the next pause
 * sends what is still ahead again.
 */
#include "ui/local_notifications_manager.h"

#include <vector>

#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "host/host_platform.h"

namespace pw {
void LocalNotificationsManager::ScheduleLocalNotificationWithUtcTimestamp(
    const std::string& title, const std::string& message, std::int64_t timestamp,
    NotificationGroup group) {
    auto* manager = instance();
    if (manager == nullptr) {
        return;
    }
    // The title is the key, so scheduling a known title overwrites its message and time instead of
    // adding a second reminder.
    auto [it, added] = manager->ScheduledNotifications.try_emplace(title);
    NotificationDescriptor& descriptor = it->second;
    descriptor.title = title;
    descriptor.message = message;
    descriptor.utcTimestamp = timestamp;
    if (!added) {
        descriptor.group = group;
    }
}

// An unknown title, or no manager, changes nothing.
void LocalNotificationsManager::RemoveNotification(const std::string& title) {
    if (auto* manager = instance()) {
        manager->ScheduledNotifications.erase(title);
    }
}

void LocalNotificationsManager::OnCreated() {
    if (auto* phone = loop().platform().Notifications()) {
        phone->RegisterChannel(kChannelId, "Default Channel", "Generic notifications", 3);
        // Clears what an earlier run left on the phone.
        phone->CancelAllNotifications();
    }
}

void LocalNotificationsManager::Start() {
    GlobalCallbacks::OnAdWatchRefresh.Register(this, &LocalNotificationsManager::OnAdWatchRefresh);
}

void LocalNotificationsManager::OnDestroy() {
    // Matches the registration in Start; without it the callback would keep a pointer to a
    // destroyed manager.
    GlobalCallbacks::OnAdWatchRefresh.Unregister(this,
                                                 &LocalNotificationsManager::OnAdWatchRefresh);
}

void LocalNotificationsManager::OnAdWatchRefresh() {
    ScheduleLocalNotificationWithUtcTimestamp(watchAdRefreshNotificationTitle,
                                              watchAdRefreshNotificationMessage,
                                              TimerUtility::CurrentTs(), NotificationGroup::All);
}

void LocalNotificationsManager::OnApplicationPause(bool paused) {
    if (paused) {
        HandOver();
    } else if (auto* phone = loop().platform().Notifications()) {
        phone->CancelAllNotifications();
    }
}

void LocalNotificationsManager::HandOver() {
    // Has to come before the loop, so that reminders added by listeners go out with this same
    // pause.
    OnLocalNotificationsWillSchedule.NotifyAction();
    const std::int64_t now = TimerUtility::CurrentTs();
    auto* phone = loop().platform().Notifications();
    std::vector<std::string> past;
    for (const auto& [title, descriptor] : ScheduledNotifications) {
        if (now < descriptor.utcTimestamp) {
            if (phone != nullptr) {
                // The headless device and the game keep UTC as local time.
                phone->SendNotification({kChannelId, descriptor.title, descriptor.message,
                                         "small_icon", "large_icon",
                                         TimerUtility::ConvertToDateTime(descriptor.utcTimestamp)});
            }
        } else {
            // Erasing here would invalidate the iterator of the running loop, so the titles are
            // collected and erased afterwards. This happens even when there is no phone to send
            // to.
            past.push_back(title);
        }
    }
    for (const auto& title : past) {
        ScheduledNotifications.erase(title);
    }
}

}  // namespace pw
