#pragma once

#include <functional>
#include <string>

#include "core/service_link.h"

namespace pw {

// The ads manager's rewarded videos.
class RewardedAds : public ServiceLink<RewardedAds> {
  public:
    virtual ~RewardedAds() = default;
    // Shows a rewarded video for `placement`; `completed` runs when it was watched to the end,
    // `failed` (may be empty) when it was not. Absent, neither runs.
    virtual void WatchRewardedAdWithAction(const std::string& placement,
                                           std::function<void()> completed,
                                           std::function<void()> failed) {
        (void)placement, (void)completed, (void)failed;
    }
};

}  // namespace pw
