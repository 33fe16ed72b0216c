#pragma once

#include <string>
#include <vector>

#include "economy/currency_value.h"

namespace pw {

// A prize: what one row of the item table pays.
struct ItemData {
    std::string nameId;
    std::vector<CurrencyValue> rewards;
    bool hasDollars = false;  // pays a positive Dollar amount

    bool operator==(const ItemData&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("nameId", self.nameId);
        v("rewards", self.rewards);
        v("hasDollars", self.hasDollars);
    }
};

}  // namespace pw
