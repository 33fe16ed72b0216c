#pragma once

#include <cstdint>
#include <vector>

#include "economy/currency_value.h"

namespace pw {

// What one play pays. The feature flow that asked for it credits the rewards; the generator
// credits nothing.
struct FeaturePlayedResult {
    // The drawn item's rewards. A copy of the configuration's list, so a receiver that changes
    // it cannot change what later plays pay.
    std::vector<CurrencyValue> rewardList;
    // The drawn row in the table it was drawn from (for the wheel, within the tier's slice);
    // -1 for a scripted first-time result.
    std::int32_t rewardIndex = -1;
    bool isFTUE = false;

    bool operator==(const FeaturePlayedResult&) const = default;
};

}  // namespace pw
