#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/date_time.h"

namespace pw {

// One notification handed to the phone, to show at `fireTime` (device local time).
struct PhoneNotification {
    std::string channelId;
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    DateTime fireTime;
};

// The phone's notification service.
class PhoneNotificationService {
  public:
    virtual ~PhoneNotificationService() = default;
    virtual void RegisterChannel(const std::string& id, const std::string& name,
                                 const std::string& description, std::int32_t importance) = 0;
    virtual void SendNotification(const PhoneNotification& notification) = 0;
    // Every notification of the app, shown and pending.
    virtual void CancelAllNotifications() = 0;
};

// The store's in-app review flow: a request for a review, then the flow launched with it.
// Callbacks get whether the step worked and run on the main thread.
class StoreReviewService {
  public:
    virtual ~StoreReviewService() = default;
    virtual void RequestReviewFlow(std::function<void(bool ok)> done) = 0;
    virtual void LaunchReviewFlow(std::function<void(bool ok)> done) = 0;
};

// Addresses opened outside the game: web pages in the browser, "mailto:" links in the e-mail
// composer.
class OutsideLinks {
  public:
    virtual ~OutsideLinks() = default;
    virtual void OpenURL(const std::string& address) = 0;
};

// The system clipboard; only text is ever put on it.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
};

}  // namespace pw
