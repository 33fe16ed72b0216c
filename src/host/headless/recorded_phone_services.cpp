/*
 * These services keep what they are given in memory and answer review calls before returning, with
 * the results held in requestWorks and launchWorks.
 */
#include "host/headless/recorded_phone_services.h"

namespace pw {

void RecordedNotifications::RegisterChannel(const std::string& id, const std::string& name,
                                            const std::string& description,
                                            std::int32_t importance) {
    channels_.push_back({id, name, description, importance});
}

void RecordedNotifications::SendNotification(const PhoneNotification& notification) {
    pending_.push_back(notification);
    sent_.push_back(notification);
}

// Empties only the pending list: after two sends and a cancel, sent_ still holds both
// notifications.
void RecordedNotifications::CancelAllNotifications() {
    pending_.clear();
    ++cancellations_;
}

void RecordedStoreReview::RequestReviewFlow(std::function<void(bool)> done) {
    ++requests_;
    done(requestWorks);
}

void RecordedStoreReview::LaunchReviewFlow(std::function<void(bool)> done) {
    ++launches_;
    done(launchWorks);
}

}  // namespace pw
