#pragma once

#include <cstdint>

#include "economy/item_data.h"

namespace pw {

// An offerwall shop item; the offerwall feature record keeps a list of these, which nothing
// fills yet.
struct AdjoeItemType {
    ItemData item;
    std::int32_t priceInTokens = 0;
    std::int32_t limit = 1;

    bool operator==(const AdjoeItemType&) const = default;
};

struct AdjoeItemInstance {
    AdjoeItemType type;
    std::int32_t available = 1;

    bool operator==(const AdjoeItemInstance&) const = default;
};

}  // namespace pw
