/*
 * Checks the default amount, the rich text of amounts in several currencies, and that number text
 * ignores the process locale. The rich text cases run through one parameterized test, which holds
 * the free function and the static method to the same expected string. The locale test switches
 * the global locales through a scope guard and skips itself where the German locale is missing.
 */
#include "economy/currency_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

#include "economy/number_format.h"

namespace pw {
namespace {

TEST(CurrencyValue, DefaultIsZeroCoins) {
    const CurrencyValue value;
    EXPECT_EQ(value.currency, Currency::Coin);
    EXPECT_EQ(value.value, 0.0);
}

struct RichTextCase {
    CurrencyValue amount;
    const char* expected;
};

// googletest finds this by argument-dependent lookup and names a failing case by its expected text
// instead of its raw bytes.
void PrintTo(const RichTextCase& c, std::ostream* os) {
    *os << c.expected;
}

class CurrencyValueRichText : public testing::TestWithParam<RichTextCase> {};

TEST_P(CurrencyValueRichText, IsIconTagThenFormattedAmount) {
    EXPECT_EQ(GetString(GetParam().amount), GetParam().expected);
    EXPECT_EQ(CurrencyValueExtensions::GetString(GetParam().amount), GetParam().expected);
}

// The cases pin rounding as well as icons: 2500.6 coins give 2501, and -0.001 dollars rounds to
// zeros only and so loses its minus sign.
INSTANTIATE_TEST_SUITE_P(
    All, CurrencyValueRichText,
    testing::Values(RichTextCase{{Currency::Coin, 2500}, "<sprite index=1>2500"},
                    RichTextCase{{Currency::Dollar, 1.5}, "<sprite index=0>1.50"},
                    RichTextCase{{Currency::Coin, 2500.6}, "<sprite index=1>2501"},
                    RichTextCase{{Currency::Dollar, 2.675}, "<sprite index=0>2.67"},
                    RichTextCase{{Currency::Dollar, 1234567.5}, "<sprite index=0>1234567.50"},
                    RichTextCase{{Currency::Voucher, 12}, "<sprite index=7>12"},
                    RichTextCase{{Currency::SuitcaseKey, 3}, "<sprite index=6>3"},
                    RichTextCase{{Currency::LuckySpin, 2.6}, "<sprite index=3>3"},
                    RichTextCase{{Currency::Coin, -250}, "<sprite index=1>-250"},
                    RichTextCase{{Currency::Dollar, -0.001}, "<sprite index=0>0.00"},
                    RichTextCase{{Currency::MaxCurrencies, 3}, "<sprite index=0>3"}));

// Switches the C and C++ global locales for one test and puts both back afterwards.
class ScopedGlobalLocale {
  public:
    explicit ScopedGlobalLocale(const char* name) {
        // A null name only queries. The answer is copied at once because a later setlocale call
        // may overwrite it.
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_c_ = current ? current : "C";
        if (std::setlocale(LC_ALL, name) == nullptr) {
            return;
        }
        try {
            // std::locale throws for a name it does not know. The C locale has already changed by
            // then, so the handler puts it back.
            saved_cpp_ = std::locale::global(std::locale(name));
            active_ = true;
        } catch (const std::runtime_error&) {
            std::setlocale(LC_ALL, saved_c_.c_str());
        }
    }
    ~ScopedGlobalLocale() {
        if (active_) {
            // Setting a named C++ locale also sets the C locale, so the saved C locale has to be
            // restored last.
            std::locale::global(saved_cpp_);
            std::setlocale(LC_ALL, saved_c_.c_str());
        }
    }
    ScopedGlobalLocale(const ScopedGlobalLocale&) = delete;
    ScopedGlobalLocale& operator=(const ScopedGlobalLocale&) = delete;
    bool active() const { return active_; }

  private:
    std::string saved_c_;
    std::locale saved_cpp_;
    // Set only after both locales were switched; otherwise the destructor has nothing to undo.
    bool active_ = false;
};

TEST(CurrencyValue, AmountsUseAPointWhateverTheProcessLocale) {
    ScopedGlobalLocale german("de_DE.UTF-8");
    if (!german.active()) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // The locale really is in force: the C library now writes a decimal comma.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(GetString({Currency::Dollar, 1234.5}), "<sprite index=0>1234.50");
    EXPECT_EQ(FormatNumber(1234567.25, "N2"), "1,234,567.25");
    EXPECT_EQ(FormatNumber(0.5, "G"), "0.5");
    EXPECT_EQ(FormatNumber(1.5e20, ""), "1.5E+20");
    EXPECT_EQ(FormatNumber(std::int64_t{1234567}, "N0"), "1,234,567");
}

}  // namespace
}  // namespace pw
