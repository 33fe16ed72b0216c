#pragma once

#include <cstdint>

#include "economy/item_data.h"

namespace pw {

// Offerwall shop items. No table fills them; they only travel, empty, in the offerwall record.
struct AdjoeItemType {
    ItemData item;
    std::int32_t priceInTokens = 0;
    std::int32_t limit = 1;

    bool operator==(const AdjoeItemType&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("item", self.item);
        v("priceInTokens", self.priceInTokens);
        v("limit", self.limit);
    }
};

struct AdjoeItemInstance {
    AdjoeItemType type;
    std::int32_t available = 1;

    bool operator==(const AdjoeItemInstance&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("type", self.type);
        v("available", self.available);
    }
};

}  // namespace pw
