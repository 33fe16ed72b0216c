#pragma once

#include <cstdint>

namespace pw {

// A slots symbol. Stored as its number in reward rows and the slots record; keep the values
// stable.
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

}  // namespace pw
