#pragma once

#include <cstdint>
#include <stdexcept>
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
};

struct CurrencyValueExtensions {
    // Rich text: the currency's icon tag, then the amount in the currency's number format,
    // e.g. "<sprite index=0>1.50" for 1.5 dollars.
    static std::string GetString(const CurrencyValue& currencyValue);
};

inline std::string GetString(const CurrencyValue& currencyValue) {
    return CurrencyValueExtensions::GetString(currencyValue);
}

// JSON: {"currency": <number>, "value": <number>}, for any nlohmann basic_json (including the
// ordered one). Reading keeps the default of a key that is missing or null, so a value that
// was written as null (a non-finite number) does not make the whole record unreadable.
template <class BasicJson>
void to_json(BasicJson& json, const CurrencyValue& currencyValue) {
    json = BasicJson::object();
    json["currency"] = static_cast<std::int32_t>(currencyValue.currency);
    json["value"] = currencyValue.value;
}

template <class BasicJson>
void from_json(const BasicJson& json, CurrencyValue& currencyValue) {
    if (!json.is_object()) {
        return;
    }
    if (auto it = json.find("currency"); it != json.end() && !it->is_null()) {
        // Checked here: converting an out-of-range number would be undefined.
        const auto& number = *it;
        bool fits = false;
        std::int64_t currency = 0;
        if (number.is_number_unsigned()) {
            const auto n = number.template get<std::uint64_t>();
            fits = n <= static_cast<std::uint64_t>(INT32_MAX);
            currency = static_cast<std::int64_t>(n);
        } else if (number.is_number_integer()) {
            currency = number.template get<std::int64_t>();
            fits = currency >= INT32_MIN && currency <= INT32_MAX;
        } else if (number.is_number_float()) {
            const auto n = number.template get<double>();
            fits = n >= INT32_MIN && n <= INT32_MAX &&
                   n == static_cast<double>(static_cast<std::int64_t>(n));
            currency = fits ? static_cast<std::int64_t>(n) : 0;
        }
        if (!fits) {
            throw std::invalid_argument("CurrencyValue: \"currency\" is not an int32 number: " +
                                        number.dump());
        }
        currencyValue.currency = static_cast<Currency>(currency);
    }
    if (auto it = json.find("value"); it != json.end() && !it->is_null()) {
        currencyValue.value = it->template get<double>();
    }
}

}  // namespace pw
