#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw {

// The symbols of the slots reels. Stored as its number in saves; keep the values stable.
enum class SymbolType : std::int32_t {
    None = 0,
    Cherry = 1,
    Bell = 2,
    Seven = 3,
    Money = 4,
    Star = 5,
    Dollar = 6,
    MultipleDollars = 7,
    Grape = 8,
    HorseShow = 9,
    Orange = 10,
    EndSlotSymbols = 11,  // end marker, not a symbol
};

// A table cell naming a symbol: the enumerator's name (case as written) or its number, with
// surrounding spaces allowed. A number outside the enumeration is refused.
std::optional<SymbolType> ParseSymbolType(std::string_view text);

// The enumerator's name; a value outside the enumeration gives its number.
std::string SymbolTypeName(SymbolType symbol);

}  // namespace pw
