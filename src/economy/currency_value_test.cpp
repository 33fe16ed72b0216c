#include "economy/currency_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <nlohmann/json.hpp>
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

void PrintTo(const RichTextCase& c, std::ostream* os) {
    *os << c.expected;
}

class CurrencyValueRichText : public testing::TestWithParam<RichTextCase> {};

TEST_P(CurrencyValueRichText, IsIconTagThenFormattedAmount) {
    EXPECT_EQ(GetString(GetParam().amount), GetParam().expected);
    EXPECT_EQ(CurrencyValueExtensions::GetString(GetParam().amount), GetParam().expected);
}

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
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_c_ = current ? current : "C";
        if (std::setlocale(LC_ALL, name) == nullptr) {
            return;
        }
        try {
            saved_cpp_ = std::locale::global(std::locale(name));
            active_ = true;
        } catch (const std::runtime_error&) {
            std::setlocale(LC_ALL, saved_c_.c_str());
        }
    }
    ~ScopedGlobalLocale() {
        if (active_) {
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

TEST(CurrencyValue, WritesExactlyCurrencyThenValue) {
    const nlohmann::ordered_json ordered = CurrencyValue{Currency::Dollar, 1.5};
    EXPECT_EQ(ordered.dump(), R"({"currency":0,"value":1.5})");
    const nlohmann::json plain = CurrencyValue{Currency::Voucher, -3};
    EXPECT_EQ(plain.dump(), R"({"currency":11,"value":-3.0})");
}

TEST(CurrencyValue, ReadsBackWhatItWrote) {
    for (const CurrencyValue& original :
         {CurrencyValue{Currency::Coin, 0.05000000074505806}, CurrencyValue{Currency::Dollar, -2.5},
          CurrencyValue{Currency::SlotsMinigameItem, 1e300}}) {
        const nlohmann::ordered_json json = original;
        EXPECT_EQ(nlohmann::ordered_json::parse(json.dump()).get<CurrencyValue>(), original);
    }
}

TEST(CurrencyValue, MissingOrNullKeysKeepDefaults) {
    struct Case {
        const char* json;
        CurrencyValue expected;
    };
    for (const Case& c :
         {Case{"{}", {Currency::Coin, 0}}, Case{R"({"value":3})", {Currency::Coin, 3}},
          Case{R"({"currency":4})", {Currency::SuperSpin, 0}},
          Case{R"({"currency":0,"value":null})", {Currency::Dollar, 0}},
          Case{R"({"currency":null,"value":7})", {Currency::Coin, 7}},
          Case{R"({"currency":2.0,"value":1})", {Currency::SuitcaseKey, 1}},
          Case{R"({"extra":1,"value":2})", {Currency::Coin, 2}}}) {
        EXPECT_EQ(nlohmann::json::parse(c.json).get<CurrencyValue>(), c.expected) << c.json;
    }
}

TEST(CurrencyValue, ANonFiniteAmountSurvivesAWriteAndRead) {
    // The JSON writer turns NaN into null; reading must not fail on it.
    const nlohmann::json json = CurrencyValue{Currency::Coin, std::nan("")};
    EXPECT_EQ(json.dump(), R"({"currency":1,"value":null})");
    EXPECT_EQ(nlohmann::json::parse(json.dump()).get<CurrencyValue>(),
              (CurrencyValue{Currency::Coin, 0}));
}

TEST(CurrencyValue, RejectsACurrencyThatIsNotAnInt32) {
    for (const char* json : {R"({"currency":4294967297})", R"({"currency":-2147483649})",
                             R"({"currency":1e20})", R"({"currency":1.5})",
                             R"({"currency":18446744073709551615})", R"({"currency":"Coin"})"}) {
        EXPECT_THROW(nlohmann::json::parse(json).get<CurrencyValue>(), std::invalid_argument)
            << json;
    }
}

}  // namespace
}  // namespace pw
