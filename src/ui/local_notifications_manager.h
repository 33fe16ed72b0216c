#pragma once

#include "core/service_singleton.h"

namespace pw {

// The phone's reminders. The start-up waits for this service; the reminders themselves come
// with their own feature.
class LocalNotificationsManager : public ServiceSingleton<LocalNotificationsManager> {
  protected:
    void OnCreated() override {}
};

}  // namespace pw
