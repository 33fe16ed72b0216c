/*
 * Pins the exact text of the supported formats, so that a change in rounding, sign or grouping
 * shows up as a failed comparison. Tables of double and 64-bit integer cases each run through one
 * parameterized test, and the doubles are split into fixed, grouped and general groups. Separate
 * tests cover the range of FormatFixed, the 32-bit overload and the formats that must throw.
 */
#include "economy/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace pw {
namespace {

struct DoubleCase {
    double value;
    const char* format;
    const char* expected;
};

// Prints the bits instead of the decimal value, so that neighbouring doubles, or 0.0 and -0.0, can
// be told apart in a failure.
void PrintTo(const DoubleCase& c, std::ostream* os) {
    *os << std::bit_cast<std::uint64_t>(c.value) << " \"" << c.format << "\"";
}

class FormatDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(FormatDouble, GivesExpectedText) {
    EXPECT_EQ(FormatNumber(GetParam().value, GetParam().format), GetParam().expected);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rounding has to follow the stored binary value and resolve exact halves to even, so a naive
// multiply, round and divide would fail some of these cases.
INSTANTIATE_TEST_SUITE_P(
    Fixed, FormatDouble,
    testing::Values(
        // Rounds, never truncates.
        DoubleCase{2500.6, "f0", "2501"}, DoubleCase{2500.4, "f0", "2500"},
        DoubleCase{1.5, "f2", "1.50"}, DoubleCase{1.999, "f2", "2.00"},
        DoubleCase{9.995001, "f2", "10.00"},
        // The stored binary value decides, not the literal: 2.675 is 2.67499999...
        DoubleCase{2.675, "f2", "2.67"}, DoubleCase{1.005, "f2", "1.00"},
        DoubleCase{0.1 + 0.2, "f2", "0.30"}, DoubleCase{1.015, "f2", "1.01"},
        DoubleCase{1.025, "f2", "1.02"}, DoubleCase{2.665, "f2", "2.67"},
        // Exact halves go to even.
        DoubleCase{2.5, "f0", "2"}, DoubleCase{3.5, "f0", "4"}, DoubleCase{0.125, "f2", "0.12"},
        DoubleCase{0.375, "f2", "0.38"},
        // Negative amounts, and no "-0" when nothing but zeros is left.
        DoubleCase{-1.5, "f0", "-2"}, DoubleCase{-2500.6, "f0", "-2501"},
        DoubleCase{-0.4, "f0", "0"}, DoubleCase{-0.004, "f2", "0.00"},
        DoubleCase{-0.0, "f2", "0.00"}, DoubleCase{-0.006, "f2", "-0.01"},
        // Large and tiny values print in full.
        DoubleCase{1e21, "f0", "1000000000000000000000"}, DoubleCase{5e-324, "f2", "0.00"},
        DoubleCase{0.05f, "F17", "0.05000000074505806"},
        // Default precision and upper case.
        DoubleCase{3.14159, "F", "3.14"}, DoubleCase{3.14159, "F4", "3.1416"},
        DoubleCase{std::numeric_limits<double>::quiet_NaN(), "f2", "NaN"},
        DoubleCase{kInf, "f0", "Infinity"}, DoubleCase{-kInf, "f0", "-Infinity"}));

// Rounding comes before grouping: 999.5 is an exact half that goes up to the even 1000, and only
// the new fourth digit calls for a comma. -1234.5 goes to the even 1234.
INSTANTIATE_TEST_SUITE_P(Grouped, FormatDouble,
                         testing::Values(DoubleCase{1234567.891, "N2", "1,234,567.89"},
                                         DoubleCase{-1234.5, "N0", "-1,234"},
                                         DoubleCase{999.5, "n0", "1,000"},
                                         DoubleCase{100, "N0", "100"},
                                         DoubleCase{123456, "N", "123,456.00"},
                                         DoubleCase{-0.001, "N2", "0.00"}));

INSTANTIATE_TEST_SUITE_P(
    General, FormatDouble,
    testing::Values(DoubleCase{0.1, "", "0.1"}, DoubleCase{1.5, "G", "1.5"},
                    DoubleCase{-2.5, "g", "-2.5"}, DoubleCase{100, "G", "100"},
                    DoubleCase{123456789012345.0, "G", "123456789012345"},
                    DoubleCase{1e15, "G", "1E+15"}, DoubleCase{0.0001, "G", "0.0001"},
                    DoubleCase{0.00001, "G", "1E-05"},
                    DoubleCase{0.1 + 0.2, "R", "0.30000000000000004"},
                    DoubleCase{std::numeric_limits<double>::max(), "R", "1.7976931348623157E+308"},
                    DoubleCase{5e-324, "G", "5E-324"}, DoubleCase{-0.0, "G", "0"},
                    DoubleCase{12345.678, "G3", "1.23E+04"},
                    DoubleCase{0.000123456, "G3", "0.000123"}, DoubleCase{1.0, "G5", "1"},
                    DoubleCase{99.96, "G3", "100"}, DoubleCase{-kInf, "G", "-Infinity"}));

TEST(FormatFixed, LargestDoubleKeepsAllDigits) {
    // The largest double has 309 integer digits, so with the point and 99 decimals the text is 409
    // characters long. A fixed buffer sized for ordinary amounts would not hold it.
    const std::string text = FormatFixed(std::numeric_limits<double>::max(), 99);
    EXPECT_EQ(text.substr(0, 17), "17976931348623157");
    EXPECT_EQ(text.size(), 309u + 1u + 99u);
}

// Tests the first value outside each end of the range 0 to 99.
TEST(FormatFixed, RejectsDecimalsOutOfRange) {
    EXPECT_THROW(FormatFixed(1.0, -1), std::invalid_argument);
    EXPECT_THROW(FormatFixed(1.0, 100), std::invalid_argument);
}

struct IntegerCase {
    std::int64_t value;
    const char* format;
    const char* expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << c.value << " \"" << c.format << "\"";
}

class FormatInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(FormatInteger, GivesExpectedText) {
    EXPECT_EQ(FormatNumber(GetParam().value, GetParam().format), GetParam().expected);
}

// INT64_MIN is here because its magnitude does not fit a signed 64-bit integer. The "G2" cases
// cover the hand-written rounding: 99999 carries into a new digit and gives "1E+05", 125 and 135
// are halves that go to the even 12 and 14, and 1251 is just above a half and gives 13. 100 turns
// scientific because its exponent 2 is not below the precision 2.
INSTANTIATE_TEST_SUITE_P(
    All, FormatInteger,
    testing::Values(IntegerCase{0, "", "0"}, IntegerCase{-42, "G", "-42"},
                    IntegerCase{INT64_MIN, "", "-9223372036854775808"},
                    IntegerCase{INT64_MIN, "N0", "-9,223,372,036,854,775,808"},
                    IntegerCase{INT64_MAX, "D", "9223372036854775807"},
                    IntegerCase{42, "D5", "00042"}, IntegerCase{-42, "d5", "-00042"},
                    IntegerCase{123456, "D3", "123456"}, IntegerCase{5, "F2", "5.00"},
                    IntegerCase{5, "f0", "5"}, IntegerCase{1234567, "N0", "1,234,567"},
                    IntegerCase{-1234, "N", "-1,234.00"}, IntegerCase{12345, "G3", "1.23E+04"},
                    IntegerCase{99999, "G2", "1E+05"}, IntegerCase{125, "G2", "1.2E+02"},
                    IntegerCase{135, "G2", "1.4E+02"}, IntegerCase{1251, "G2", "1.3E+03"},
                    IntegerCase{100, "G2", "1E+02"}, IntegerCase{123, "G5", "123"}));

TEST(FormatNumber, Int32UsesTheIntegerRules) {
    EXPECT_EQ(FormatNumber(std::int32_t{-7}, "D3"), "-007");
    // The value is widened before its sign is removed, so the smallest 32-bit number needs no
    // special case.
    EXPECT_EQ(FormatNumber(INT32_MIN, ""), "-2147483648");
}

TEST(FormatNumber, RejectsUnsupportedFormats) {
    // The formats fail at different points: "F100" and "#.##" have more than two characters after
    // the first, "F2x" has a character that is not a digit, and "E2" parses but has an unsupported
    // letter. "D" is valid for integers only.
    for (const char* format : {"X", "E2", "#.##", "0.00", "F100", "F2x", "f-1", "D", "d2"}) {
        EXPECT_THROW(FormatNumber(1.0, format), std::invalid_argument) << format;
    }
    // "R" is refused here although doubles accept it.
    for (const char* format : {"R", "X", "F100", "N 2"}) {
        EXPECT_THROW(FormatNumber(std::int64_t{1}, format), std::invalid_argument) << format;
    }
}

}  // namespace
}  // namespace pw
