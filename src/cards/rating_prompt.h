#pragma once

#include <cstdint>

#include "core/service_link.h"

namespace pw {

// Why the rating prompt is asked for. Keep the values stable.
enum class RateGameRequestedEnum : std::int32_t {
    None = 0,
    FirstTime = 1,
    CardLevelup = 2,
    Payout = 3
};

// The rating prompt's manager.
class RatingPrompt : public ServiceLink<RatingPrompt> {
  public:
    virtual ~RatingPrompt() = default;
    virtual bool IsRateFirstTime() const { return false; }
    virtual void RequestRatePopup(RateGameRequestedEnum reason) { (void)reason; }
    virtual void TryShowRatePopup() {}
};

}  // namespace pw
