#pragma once

#include <functional>

#include "host/platform_sdks.h"

namespace pw {

// Feeds the attribution service every ad impression the mediation SDK reports, as it is. It
// listens from the moment it is handed the receiving callback until it is destroyed.
class AdImpressionForwarder final : public AdImpressionAdapter {
  public:
    explicit AdImpressionForwarder(AdMediationSdk& ads) : ads_(ads) {}
    ~AdImpressionForwarder() override;
    AdImpressionForwarder(const AdImpressionForwarder&) = delete;
    AdImpressionForwarder& operator=(const AdImpressionForwarder&) = delete;

    // A second callback takes the place of the first, so no impression is passed on twice.
    void Receive(std::function<void(const AdImpressionData&)> receiver) override;

  private:
    void Unsubscribe();

    AdMediationSdk& ads_;
    int listener_ = -1;
};

}  // namespace pw
