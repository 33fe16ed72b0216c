#include "persistence/inventory_save.h"

#include <string>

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
    items.clear();
    for (const CurrencyValue& entry : it) {
        if (!items.emplace(entry.currency, ProtectedDouble(entry.value)).second) {
            JsonRecordError error("currency " + CurrencyName(entry.currency) +
                                  " is listed more than once");
            error.PrependKey("it");
            throw error;
        }
    }
}

}  // namespace pw
