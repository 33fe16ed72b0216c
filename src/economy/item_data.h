#pragma once

#include <string>
#include <vector>

#include "economy/currency_value.h"

namespace pw {

// A prize of the item table: what winning it pays.
struct ItemData {
    std::string nameId;
    std::vector<CurrencyValue> rewards;
    bool hasDollars = false;  // pays a positive Dollar amount

    // Each reward's rich text followed by one space; "" for an item without rewards.
    std::string GetString() const;
    static std::string GetListString(const std::vector<CurrencyValue>& list);

    bool operator==(const ItemData&) const = default;
};

}  // namespace pw
