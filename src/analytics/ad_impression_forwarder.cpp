/*
 * Keeps at most one listener registered with the mediation SDK and passes its successful
 * impressions to the receiver.
 */
#include "analytics/ad_impression_forwarder.h"

#include <utility>

namespace pw {

AdImpressionForwarder::~AdImpressionForwarder() {
    Unsubscribe();
}

void AdImpressionForwarder::Receive(std::function<void(const AdImpressionData&)> receiver) {
    Unsubscribe();
    if (!receiver) {
        return;
    }
    AdMediationListener listener;
    listener.impressionSucceeded = [receiver = std::move(receiver)](AdImpressionData data) {
        receiver(data);
    };
    listener_ = ads_.AddListener(std::move(listener));
}

void AdImpressionForwarder::Unsubscribe() {
    // A handle of -1 means not listening, so repeated calls remove nothing twice.
    if (listener_ >= 0) {
        ads_.RemoveListener(listener_);
        listener_ = -1;
    }
}

}  // namespace pw
