#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/callbacks.h"
#include "core/service_singleton.h"

namespace pw {

enum class NotificationGroup : std::int32_t { All = 0 };

struct NotificationDescriptor {
    std::string title;  // also the key of the table
    std::string message;
    std::int64_t utcTimestamp = 0;  // Unix seconds
    NotificationGroup group = NotificationGroup::All;
};

// Keeps the reminders to show while the game is in the background. They reach the phone only
// when the game pauses (those still in the future) and are all cancelled when it comes back.
class LocalNotificationsManager : public ServiceSingleton<LocalNotificationsManager> {
  public:
    static constexpr const char* kChannelId = "channel_id";

    std::map<std::string, NotificationDescriptor> ScheduledNotifications;
    std::string watchAdRefreshNotificationTitle;
    std::string watchAdRefreshNotificationMessage;

    // Raised at each pause, before the table is handed over: listeners add their reminders.
    static inline EmptyVoidDelegate OnLocalNotificationsWillSchedule;

    // Adds the reminder, or replaces the one with the same title. Nothing while there is no
    // manager.
    static void ScheduleLocalNotificationWithUtcTimestamp(const std::string& title,
                                                          const std::string& message,
                                                          std::int64_t timestamp,
                                                          NotificationGroup group);
    static void RemoveNotification(const std::string& title);

  protected:
    void OnCreated() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    void OnAdWatchRefresh();
    void HandOver();
};

}  // namespace pw
