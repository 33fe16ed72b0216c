/*
 * Builds the rich text of a currency amount by joining an icon tag with the number text, both
 * chosen by the currency.
 */
#include "economy/currency_value.h"

#include <array>
#include <charconv>

#include "economy/number_format.h"

namespace pw {

std::string CurrencyValueExtensions::GetString(const CurrencyValue& currencyValue) {
    std::array<char, 16> index{};
    const auto end = std::to_chars(index.data(), index.data() + index.size(),
                                   SpriteIndex(currencyValue.currency))
                         .ptr;
    std::string text = "<sprite index=";
    // to_chars writes no terminator, so the end pointer marks where the digits stop.
    text.append(index.data(), end);
    text += '>';
    text += FormatNumber(currencyValue.value, FormatString(currencyValue.currency));
    return text;
}

}  // namespace pw
