#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// Serialized as its number; keep the values stable.
enum class Currency : std::int32_t {
    Dollar = 0,
    Coin = 1,
    SuitcaseKey = 2,
    Raffle = 3,
    SuperSpin = 4,
    MysteryCard = 5,
    LuckySpin = 6,
    MalletFromSpins = 7,
    LuckySlots = 8,
    SuperSlots = 9,
    SlotsMinigameItem = 10,
    Voucher = 11,
    MaxCurrencies = 12,  // the count of currencies, not a currency
};

struct CurrencyExtensions {
    // Every currency but Dollar and Coin is held as a whole count.
    static bool IsInteger(Currency currency);
    // Index of the currency's icon in the rich-text picture set; 0 for anything unknown.
    static int SpriteIndex(Currency currency);
    // "f2" for Dollar, "f0" for everything else; see FormatNumber.
    static std::string_view FormatString(Currency currency);
    // Dollar to Voucher in enumeration order, built once; always the same list.
    static const std::vector<Currency>& GetList();
};

inline bool IsInteger(Currency currency) {
    return CurrencyExtensions::IsInteger(currency);
}
inline int SpriteIndex(Currency currency) {
    return CurrencyExtensions::SpriteIndex(currency);
}
inline std::string_view FormatString(Currency currency) {
    return CurrencyExtensions::FormatString(currency);
}

// The enumerator's name ("Coin", "MaxCurrencies"), which also heads the item table's columns;
// a value outside the enumeration gives its number.
std::string CurrencyName(Currency currency);

}  // namespace pw
