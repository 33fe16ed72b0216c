#pragma once

#include <string>

#include "economy/currency.h"

namespace pw {

// An amount of one currency. Negative values stand for spending in change notifications.
struct CurrencyValue {
    Currency currency = Currency::Coin;
    double value = 0;

    CurrencyValue() = default;
    CurrencyValue(Currency currency, double value) : currency(currency), value(value) {}

    bool operator==(const CurrencyValue&) const = default;

    // Persistent fields in written order (persistence/json_record.h):
    // {"currency": <number>, "value": <number>}.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("currency", self.currency);
        v("value", self.value);
    }
};

struct CurrencyValueExtensions {
    // Rich text: the currency's icon tag, then the amount in the currency's number format,
    // e.g. "<sprite index=0>1.50" for 1.5 dollars.
    static std::string GetString(const CurrencyValue& currencyValue);
};

inline std::string GetString(const CurrencyValue& currencyValue) {
    return CurrencyValueExtensions::GetString(currencyValue);
}

}  // namespace pw
