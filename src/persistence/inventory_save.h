#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "economy/currency.h"
#include "economy/currency_value.h"
#include "persistence/protected_values.h"

namespace pw {

// Amounts per currency in the order the player first held them, which is the order "it" is
// written in.
using CurrencyAmounts = nlohmann::ordered_map<Currency, ProtectedDouble>;

// The player's currency amounts.
struct InventorySave {
    // The persisted list, one entry per currency; only a mirror of `items`, rebuilt before each
    // write.
    mutable std::vector<CurrencyValue> it;
    // In memory only; the inventory works on this.
    CurrencyAmounts items;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("it", self.it);
    }

    void BeforeWrite() const;
    // Throws JsonRecordError when "it" lists a currency twice: keeping either amount would
    // silently drop the other.
    void AfterRead();
};

}  // namespace pw
