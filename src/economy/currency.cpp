/*
 * Looks up a currency's name and icon in one constant table indexed by the enumerator's number,
 * with `Find` guarding the index. Storage and format depend on Dollar and Coin alone, so those
 * answers compare enumerators and need no lookup.
 */
#include "economy/currency.h"

#include <array>
#include <charconv>

namespace pw {
namespace {

struct CurrencyInfo {
    std::string_view name;
    int sprite_index;
};

// The order must follow the enumeration, since the position is the key: entry 5 is MysteryCard,
// whose value is 5. MaxCurrencies has an entry too, so there are 13.
constexpr std::array<CurrencyInfo, 13> kCurrencies{{
    {"Dollar", 0},
    {"Coin", 1},
    {"SuitcaseKey", 6},
    {"Raffle", 7},
    {"SuperSpin", 3},
    {"MysteryCard", 4},
    {"LuckySpin", 3},
    {"MalletFromSpins", 0},
    {"LuckySlots", 5},
    {"SuperSlots", 5},
    {"SlotsMinigameItem", 0},
    {"Voucher", 7},
    {"MaxCurrencies", 0},
}};

// Null for a number outside 0 to 12; negatives are rejected before the cast to an unsigned index.
const CurrencyInfo* Find(Currency currency) {
    const auto index = static_cast<std::int32_t>(currency);
    if (index < 0 || index >= static_cast<std::int32_t>(kCurrencies.size())) {
        return nullptr;
    }
    return &kCurrencies[static_cast<std::size_t>(index)];
}

}  // namespace

bool CurrencyExtensions::IsInteger(Currency currency) {
    return currency != Currency::Dollar && currency != Currency::Coin;
}

int CurrencyExtensions::SpriteIndex(Currency currency) {
    const CurrencyInfo* info = Find(currency);
    return info ? info->sprite_index : 0;
}

std::string_view CurrencyExtensions::FormatString(Currency currency) {
    return currency == Currency::Dollar ? "f2" : "f0";
}

const std::vector<Currency>& CurrencyExtensions::GetList() {
    static const std::vector<Currency> list = [] {
        std::vector<Currency> currencies;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(Currency::MaxCurrencies); ++i) {
            currencies.push_back(static_cast<Currency>(i));
        }
        return currencies;
    }();
    return list;
}

std::string CurrencyName(Currency currency) {
    if (const CurrencyInfo* info = Find(currency)) {
        return std::string(info->name);
    }
    // The longest number, -2147483648, takes 11 characters, so the conversion always fits.
    // `to_chars` writes no terminator, so the length comes from `result.ptr`.
    std::array<char, 16> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<std::int32_t>(currency));
    return std::string(buffer.data(), result.ptr);
}

}  // namespace pw
