#pragma once

#include <string>
#include <vector>

#include "host/phone_services.h"

namespace pw {

// The phone's notification service on the headless host: it keeps what was handed over until
// it is cancelled, and counts the cancellations.
class RecordedNotifications final : public PhoneNotificationService {
  public:
    struct Channel {
        std::string id, name, description;
        std::int32_t importance = 0;
    };

    void RegisterChannel(const std::string& id, const std::string& name,
                         const std::string& description, std::int32_t importance) override;
    void SendNotification(const PhoneNotification& notification) override;
    void CancelAllNotifications() override;

    // Handed over and not cancelled since.
    const std::vector<PhoneNotification>& pending() const { return pending_; }
    // Everything ever handed over, oldest first.
    const std::vector<PhoneNotification>& sent() const { return sent_; }
    const std::vector<Channel>& channels() const { return channels_; }
    int cancellations() const { return cancellations_; }

  private:
    std::vector<PhoneNotification> pending_, sent_;
    std::vector<Channel> channels_;
    int cancellations_ = 0;
};

// The store's review flow on the headless host: each step answers at once as scripted.
class RecordedStoreReview final : public StoreReviewService {
  public:
    bool requestWorks = true;
    bool launchWorks = true;

    void RequestReviewFlow(std::function<void(bool)> done) override;
    void LaunchReviewFlow(std::function<void(bool)> done) override;

    int requests() const { return requests_; }
    int launches() const { return launches_; }

  private:
    int requests_ = 0, launches_ = 0;
};

// Opened addresses on the headless host, oldest first.
class RecordedOutsideLinks final : public OutsideLinks {
  public:
    void OpenURL(const std::string& address) override { opened_.push_back(address); }
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
};

// The clipboard on the headless host: it holds what was last copied.
class RecordedClipboard final : public Clipboard {
  public:
    void SetText(const std::string& text) override { text_ = text; }
    std::string Text() const override { return text_; }

  private:
    std::string text_;
};

}  // namespace pw
