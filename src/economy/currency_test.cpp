/*
 * Pins down what the currency functions return: one parameterized test checks storage, icon,
 * format and name for each enumerator, and two more cover numbers outside the enumeration and the
 * shared list. The expected values are written out here instead of being read from the
 * implementation, so a shifted or changed table entry fails under the currency's name.
 */
#include "economy/currency.h"

#include <gtest/gtest.h>

#include <string>

namespace pw {
namespace {

struct CurrencyRow {
    Currency currency;
    bool is_integer;
    int sprite_index;
    const char* format;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the row's raw
// bytes.
void PrintTo(const CurrencyRow& row, std::ostream* os) {
    *os << row.name;
}

class CurrencyTable : public testing::TestWithParam<CurrencyRow> {};

TEST_P(CurrencyTable, HasItsStorageIconFormatAndName) {
    const CurrencyRow& row = GetParam();
    EXPECT_EQ(IsInteger(row.currency), row.is_integer);
    EXPECT_EQ(SpriteIndex(row.currency), row.sprite_index);
    EXPECT_EQ(FormatString(row.currency), row.format);
    EXPECT_EQ(CurrencyName(row.currency), row.name);
}

// MaxCurrencies has a row as well: it counts as an integer because it is neither Dollar nor Coin.
INSTANTIATE_TEST_SUITE_P(
    All, CurrencyTable,
    testing::Values(CurrencyRow{Currency::Dollar, false, 0, "f2", "Dollar"},
                    CurrencyRow{Currency::Coin, false, 1, "f0", "Coin"},
                    CurrencyRow{Currency::SuitcaseKey, true, 6, "f0", "SuitcaseKey"},
                    CurrencyRow{Currency::Raffle, true, 7, "f0", "Raffle"},
                    CurrencyRow{Currency::SuperSpin, true, 3, "f0", "SuperSpin"},
                    CurrencyRow{Currency::MysteryCard, true, 4, "f0", "MysteryCard"},
                    CurrencyRow{Currency::LuckySpin, true, 3, "f0", "LuckySpin"},
                    CurrencyRow{Currency::MalletFromSpins, true, 0, "f0", "MalletFromSpins"},
                    CurrencyRow{Currency::LuckySlots, true, 5, "f0", "LuckySlots"},
                    CurrencyRow{Currency::SuperSlots, true, 5, "f0", "SuperSlots"},
                    CurrencyRow{Currency::SlotsMinigameItem, true, 0, "f0", "SlotsMinigameItem"},
                    CurrencyRow{Currency::Voucher, true, 7, "f0", "Voucher"},
                    CurrencyRow{Currency::MaxCurrencies, true, 0, "f0", "MaxCurrencies"}));

TEST(Currency, ValuesOutsideTheEnumerationHaveIconZeroAndNoDecimals) {
    // -1 and 13 lie just outside the table on either side, and the extremes test the range check
    // and the longest number. The enumeration has a fixed 32-bit type, so each cast is well
    // defined.
    for (int raw : {-1, 13, 100, INT32_MIN, INT32_MAX}) {
        const auto currency = static_cast<Currency>(raw);
        EXPECT_EQ(SpriteIndex(currency), 0) << raw;
        EXPECT_EQ(FormatString(currency), "f0") << raw;
        EXPECT_EQ(CurrencyName(currency), std::to_string(raw));
    }
}

TEST(Currency, GetListIsTheTwelveCurrenciesInOrderBuiltOnce) {
    const auto& first = CurrencyExtensions::GetList();
    const auto& second = CurrencyExtensions::GetList();
    // Equal addresses, not just equal contents, show that the list is not rebuilt.
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(second.size(), 12u);
    for (std::size_t i = 0; i < second.size(); ++i) {
        // Each currency's number is its position, so Dollar is at 0 and Voucher at 11.
        EXPECT_EQ(static_cast<std::size_t>(second[i]), i);
    }
    EXPECT_EQ(second.back(), Currency::Voucher);
}

}  // namespace
}  // namespace pw
