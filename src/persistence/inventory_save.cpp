#include "persistence/inventory_save.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "persistence/json_record.h"

namespace pw {

void InventorySave::BeforeWrite() const {
    it.clear();
    it.reserve(items.size());
    for (const auto& [currency, amount] : items) {
        it.emplace_back(currency, amount.Get());
    }
}

void InventorySave::AfterRead() {
    // The ordered map finds keys by a linear scan, so inserting through it is quadratic in the
    // list a save brings; duplicates are found with a hash set and entries appended in order.
    std::unordered_set<Currency> seen;
    seen.reserve(it.size());
    CurrencyAmounts::Container entries;
    entries.reserve(it.size());
    for (const CurrencyValue& entry : it) {
        if (!seen.insert(entry.currency).second) {
            JsonRecordError error("currency " + CurrencyName(entry.currency) +
                                  " is listed more than once");
            error.PrependKey("it");
            throw error;
        }
        entries.emplace_back(entry.currency, ProtectedDouble(entry.value));
    }
    items.clear();
    static_cast<CurrencyAmounts::Container&>(items) = std::move(entries);
}

}  // namespace pw
