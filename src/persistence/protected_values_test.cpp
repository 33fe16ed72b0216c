/*
 * Checks the three XOR-keyed number wrappers from both sides: the number they give back and the
 * stored pair seen through Key() and EncodedValue(). A typed suite runs the shared behaviour for
 * double, 64-bit and 32-bit members, and plain tests then cover what differs, such as NaN, unkeyed
 * reads, key ranges and wraparound. Keys are random, so assertions that two keys differ rely on a
 * collision being very unlikely. The log is shared state, which is why tests that inspect it clear
 * it first.
 */
#include "persistence/protected_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/log.h"

namespace pw {
namespace {

// Must stay the same text as in LogEqualsWithPlainNumber; the literals are split at another place
// but join to the same string.
constexpr const char* kEqualsMessage =
    "Trying to compare ProtectedValue with a basic type value via Equals. This will fail even if "
    "the values are identical.";

// Behaviour shared by the three members.
template <class P>
class ProtectedMember : public testing::Test {
  protected:
    using Number = typename P::Number;
    // Fits an int32 and is exact as a double, so all three members can hold it. Being negative, it
    // also exercises the sign bit.
    static Number Sample() { return static_cast<Number>(-1234567); }
};

using Members = testing::Types<ProtectedDouble, ProtectedLong, ProtectedInt>;
TYPED_TEST_SUITE(ProtectedMember, Members);

// The default pair is 0 and 0, whose XOR gives 0, or +0.0 for the double. The long takes another
// path: its first read draws a key and encodes 0 under it.
TYPED_TEST(ProtectedMember, NeverAssignedReadsAsZero) {
    const TypeParam value;
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(static_cast<typename TypeParam::Number>(value), 0);
    EXPECT_EQ(value.ToString(), "0");
}

TYPED_TEST(ProtectedMember, DoesNotHoldTheNumberInPlainForm) {
    const TypeParam value(this->Sample());
    EXPECT_EQ(value.Get(), this->Sample());
    EXPECT_NE(value.Key(), 0);
    // The bits are compared rather than the numbers. XOR leaves a value unchanged only when the
    // key is 0, so this follows from the check above.
    EXPECT_NE(value.EncodedValue(), std::bit_cast<typename TypeParam::Bits>(this->Sample()));
}

// Set finds key 0 and goes through Recreate; without that branch the number would be stored in
// plain form.
TYPED_TEST(ProtectedMember, SetOnANeverAssignedValueDrawsAKey) {
    TypeParam value;
    value.Set(this->Sample());
    EXPECT_NE(value.Key(), 0);
    EXPECT_EQ(value.Get(), this->Sample());
}

// The constructor has already drawn a key, so Set only re-encodes the value. This is the one way
// to change the number without changing the key.
TYPED_TEST(ProtectedMember, SetOnAKeyedValueKeepsItsKey) {
    TypeParam value(7);
    const auto key = value.Key();
    value.Set(this->Sample());
    EXPECT_EQ(value.Key(), key);
    EXPECT_EQ(value.Get(), this->Sample());
}

// Copy construction and copy assignment both decode the source and encode it again under a newly
// drawn key.
TYPED_TEST(ProtectedMember, CopiesNeverShareTheKey) {
    const TypeParam original(this->Sample());
    const TypeParam copy(original);
    EXPECT_EQ(copy.Get(), this->Sample());
    EXPECT_NE(copy.Key(), original.Key());

    TypeParam assigned(1);
    assigned = original;
    EXPECT_EQ(assigned.Get(), this->Sample());
    EXPECT_NE(assigned.Key(), original.Key());
}

TYPED_TEST(ProtectedMember, ArithmeticGivesFreshlyKeyedResults) {
    const TypeParam a(40);
    const TypeParam b(2);
    const TypeParam sum = a + b;
    const TypeParam difference = a - b;
    EXPECT_EQ(sum.Get(), 42);
    EXPECT_EQ(difference.Get(), 38);
    EXPECT_NE(sum.Key(), a.Key());
    EXPECT_NE(sum.Key(), b.Key());

    // 10 + 2 - 5 = 7. Each compound operator builds a new value and move-assigns it, so total ends
    // up with the key of the last temporary.
    TypeParam total(10);
    const auto key = total.Key();
    total += b;
    total -= TypeParam(5);
    EXPECT_EQ(total.Get(), 7);
    EXPECT_NE(total.Key(), key);
}

TYPED_TEST(ProtectedMember, ComparesTheNumbers) {
    const TypeParam small(-3);
    const TypeParam other_small(-3);
    const TypeParam big(5);
    EXPECT_TRUE(small == other_small);
    EXPECT_FALSE(small != other_small);
    EXPECT_TRUE(small != big);
    EXPECT_TRUE(small < big);
    EXPECT_TRUE(big > small);
    EXPECT_TRUE(small <= other_small);
    EXPECT_TRUE(small >= other_small);
    EXPECT_FALSE(big <= small);
    // Against plain numbers, either side.
    EXPECT_TRUE(big == 5);
    EXPECT_TRUE(5 == big);
    EXPECT_TRUE(small < 0);
    EXPECT_TRUE(0 > small);
    // Mixing with a plain number picks the template operators, which return a plain number and not
    // another wrapper.
    EXPECT_EQ(big + 1, 6);
    EXPECT_EQ(10 - big, 5);
}

TYPED_TEST(ProtectedMember, CompareToAPlainNumber) {
    const TypeParam value(5);
    EXPECT_EQ(value.CompareTo(6), -1);
    EXPECT_EQ(value.CompareTo(5), 0);
    EXPECT_EQ(value.CompareTo(4), 1);
}

// Equals and GetHashCode look at the raw pair and never call Get. That matters for the long: two
// unset ones stay at 0 and 0 here, whereas reading them would give each its own random key.
TYPED_TEST(ProtectedMember, SameNumberUnderOtherKeyIsEqualButNotEquals) {
    const TypeParam a(this->Sample());
    const TypeParam b(this->Sample());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Equals(a));
    EXPECT_EQ(a.GetHashCode(), a.GetHashCode());
    // Two never-assigned values hold the same pair.
    EXPECT_TRUE(TypeParam().Equals(TypeParam()));
    EXPECT_EQ(TypeParam().GetHashCode(), TypeParam().GetHashCode());
}

// For an argument of exactly the wrapped type, the non-template overload wins over the equally
// good template, and that overload is the one that logs.
TYPED_TEST(ProtectedMember, EqualsWithThePlainNumberLogsAndFails) {
    Log::Clear();
    const TypeParam value(this->Sample());
    EXPECT_FALSE(value.Equals(this->Sample()));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, kEqualsMessage));
}

// None of these arguments has the wrapped type of any member, so the catch-all template is an
// exact match and beats a converting call to the logging overload.
TYPED_TEST(ProtectedMember, EqualsWithAnyOtherObjectFailsQuietly) {
    Log::Clear();
    const TypeParam value(1);
    EXPECT_FALSE(value.Equals(nullptr));
    EXPECT_FALSE(value.Equals(std::string("1")));
    EXPECT_FALSE(value.Equals(1.0f));
    EXPECT_FALSE(value.Equals(static_cast<std::int16_t>(1)));
    EXPECT_TRUE(Log::Entries().empty());
}

// All three hold the pair 0 and 0, yet the result is false: the template matches another member
// directly, so its implicit conversion to a number is not used.
TEST(ProtectedValue, EqualsWithAnotherMemberIsFalse) {
    const ProtectedInt zero_int;
    const ProtectedDouble zero_double;
    const ProtectedLong zero_long;
    EXPECT_FALSE(zero_double.Equals(zero_int));
    EXPECT_FALSE(zero_double.Equals(zero_long));
    EXPECT_FALSE(zero_int.Equals(zero_long));
    EXPECT_FALSE(zero_long.Equals(zero_double));
}

// Width counts, not value: an int passed to the long member, or an int64 passed to the int member,
// goes to the silent template.
TEST(ProtectedValue, EqualsOnlyLogsForTheWrappedNumberType) {
    Log::Clear();
    EXPECT_FALSE(ProtectedInt(5).Equals(std::int64_t{5}));
    EXPECT_FALSE(ProtectedLong(5).Equals(5));
    EXPECT_FALSE(ProtectedDouble(5).Equals(5));
    EXPECT_TRUE(Log::Entries().empty());
}

TEST(ProtectedDouble, RoundTripsEveryBitPattern) {
    const std::uint64_t patterns[] = {
        0x0000000000000000,  // +0
        0x8000000000000000,  // -0
        0x7FF0000000000000,  // +infinity
        0xFFF0000000000000,  // -infinity
        0x7FF8000000000000,  // quiet NaN
        0x7FF8000000000123,  // quiet NaN with payload
        0xFFF8DEADBEEF0001,  // negative NaN with payload
        0x7FF0000000000001,  // signalling NaN
        0x7FFFFFFFFFFFFFFF,  // NaN with every payload bit
        0x0000000000000001,  // smallest subnormal
        0x800FFFFFFFFFFFFF,  // largest negative subnormal
        0x7FEFFFFFFFFFFFFF,  // largest finite
        0x3FF0000000000000,  // 1
    };
    // The fixed seed makes the 2000 extra patterns the same in every run, so a failure can be
    // repeated.
    std::mt19937_64 random(20240601);
    std::vector<std::uint64_t> all(std::begin(patterns), std::end(patterns));
    for (int i = 0; i < 2000; ++i) {
        all.push_back(random());
    }
    for (const std::uint64_t pattern : all) {
        const double number = std::bit_cast<double>(pattern);
        const ProtectedDouble constructed(number);
        ProtectedDouble set_fresh;
        set_fresh.Set(number);
        ProtectedDouble set_keyed(1.0);
        set_keyed.Set(number);
        const ProtectedDouble copied(constructed);
        // The four ways a number gets in: construction, Set that draws a key, Set that keeps one,
        // and a copy.
        for (const ProtectedDouble* value : std::initializer_list<const ProtectedDouble*>{
                 &constructed, &set_fresh, &set_keyed, &copied}) {
            // Compared as integers, because as doubles a NaN would differ from itself and -0 would
            // pass for +0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value->Get()), pattern) << std::hex << pattern;
        }
    }
}

// DrawKey scales 53 random bits by 2^-53 and redraws zero, so keys run from 2^-53 to 1 - 2^-53 and
// both bounds are strict.
TEST(ProtectedDouble, KeyIsTheBitsOfANumberInTheUnitInterval) {
    for (int i = 0; i < 100; ++i) {
        const double key = std::bit_cast<double>(ProtectedDouble(1.0).Key());
        EXPECT_GT(key, 0.0);
        EXPECT_LT(key, 1.0);
    }
}

// The operators decode and then follow the built-in double rules, so a NaN differs even from
// itself, unlike in CompareTo.
TEST(ProtectedDouble, ComparesLikeDoubles) {
    const ProtectedDouble nan(std::numeric_limits<double>::quiet_NaN());
    const ProtectedDouble one(1.0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < one);
    EXPECT_FALSE(nan > one);
    EXPECT_FALSE(nan <= nan);
    EXPECT_TRUE(ProtectedDouble(-0.0) == ProtectedDouble(0.0));
    EXPECT_EQ((ProtectedDouble(0.1) + ProtectedDouble(0.2)).Get(), 0.1 + 0.2);
}

// With a NaN on either side, <, > and == all fail and the result is settled afterwards: {nan,
// -inf} gives -1 because the held number is the NaN, and {1.0, nan} falls through to 1.
TEST(ProtectedDouble, CompareToOrdersNaNBelowEverything) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double other;
        int expected;
    };
    for (const Case& c :
         {Case{nan, nan, 0}, Case{nan, -inf, -1}, Case{-inf, nan, 1}, Case{1.0, nan, 1},
          Case{-0.0, 0.0, 0}, Case{inf, inf, 0}, Case{-inf, 1.0, -1}}) {
        EXPECT_EQ(ProtectedDouble(c.value).CompareTo(c.other), c.expected)
            << c.value << " vs " << c.other;
    }
}

// The order of these checks matters. Key() only looks, while the first Get() draws a key even on a
// const object, since the stored members are mutable.
TEST(ProtectedLong, NeverAssignedValueKeysItselfAsZeroWhenRead) {
    const ProtectedLong value;
    EXPECT_EQ(value.Key(), 0);
    EXPECT_EQ(value.Get(), 0);
    EXPECT_NE(value.Key(), 0);
    EXPECT_EQ(value.Get(), 0);
}

TEST(ProtectedLong, NeverAssignedValueWorksInComparisonAndSums) {
    const ProtectedLong unset;
    EXPECT_TRUE(unset == ProtectedLong(0));
    EXPECT_EQ(unset.CompareTo(0), 0);
    // A second unset value is needed because the comparisons above have already keyed the first
    // one.
    const ProtectedLong also_unset;
    EXPECT_EQ((also_unset + ProtectedLong(5)).Get(), 5);
}

// The mask picks bits 63 and 31, the top bit of each 32-bit half. Both stay clear because each
// half is at most 2^31 - 1.
TEST(ProtectedLong, KeyIsTwoNonNegativeHalves) {
    for (int i = 0; i < 100; ++i) {
        const auto key = static_cast<std::uint64_t>(ProtectedLong(1).Key());
        EXPECT_EQ(key & 0x8000000080000000ULL, 0u) << std::hex << key;
    }
}

// Stricter than the name: 0 is excluded too, because DrawKey redraws it.
TEST(ProtectedInt, KeyIsNonNegative) {
    for (int i = 0; i < 100; ++i) {
        EXPECT_GT(ProtectedInt(1).Key(), 0);
    }
}

TEST(ProtectedValue, IntegersRoundTripTheirExtremes) {
    for (const std::int64_t n :
         {INT64_MIN, INT64_MIN + 1, std::int64_t{-1}, std::int64_t{0}, INT64_MAX}) {
        EXPECT_EQ(ProtectedLong(n).Get(), n);
    }
    for (const std::int32_t n : {INT32_MIN, -1, 0, INT32_MAX}) {
        EXPECT_EQ(ProtectedInt(n).Get(), n);
    }
}

// The sum is done on unsigned values, so 0x7FFFFFFF + 1 becomes 0x80000000, which reads back as
// INT32_MIN. Signed addition would be undefined here.
TEST(ProtectedValue, IntegerSumsWrapAroundInsteadOfOverflowing) {
    EXPECT_EQ((ProtectedInt(INT32_MAX) + ProtectedInt(1)).Get(), INT32_MIN);
    EXPECT_EQ((ProtectedInt(INT32_MIN) - ProtectedInt(1)).Get(), INT32_MAX);
    EXPECT_EQ((ProtectedLong(INT64_MAX) + ProtectedLong(1)).Get(), INT64_MIN);
    EXPECT_EQ((ProtectedLong(INT64_MIN) - ProtectedLong(1)).Get(), INT64_MAX);
}

// A move takes over the stored pair, key included, and resets the source to 0 and 0; a copy would
// have drawn a new key.
TEST(ProtectedValue, MovedIntoValueKeepsTheNumber) {
    ProtectedDouble source(2.5);
    const auto key = source.Key();
    ProtectedDouble target(std::move(source));
    EXPECT_EQ(target.Get(), 2.5);
    EXPECT_EQ(target.Key(), key);
    ProtectedDouble assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.Get(), 2.5);
}

// 2.675 has no exact double and is stored slightly below, hence 2.67 and not 2.68. Negative zero
// loses its sign in text, and an unsupported format throws.
TEST(ProtectedValue, ToStringFormatsTheNumber) {
    EXPECT_EQ(ProtectedDouble(1.5).ToString(), "1.5");
    EXPECT_EQ(ProtectedDouble(2.675).ToString("f2"), "2.67");
    EXPECT_EQ(ProtectedDouble(2500.6).ToString("f0"), "2501");
    EXPECT_EQ(ProtectedDouble(-0.0).ToString(), "0");
    EXPECT_EQ(ProtectedDouble(std::numeric_limits<double>::infinity()).ToString(), "Infinity");
    EXPECT_EQ(ProtectedInt(-42).ToString(), "-42");
    EXPECT_EQ(ProtectedInt(42).ToString("D4"), "0042");
    EXPECT_EQ(ProtectedLong(1234567).ToString("N0"), "1,234,567");
    EXPECT_THROW(ProtectedDouble(1).ToString("#.#"), std::invalid_argument);
}

TEST(ProtectedValue, ToStringUsesAPointWhateverTheProcessLocale) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved_c = current ? current : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // Both the C and the C++ locale are switched, since a formatter could depend on either. German
    // conventions would turn the first result into "1.234,50".
    const std::locale saved_cpp = std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string fixed = ProtectedDouble(1234.5).ToString("N2");
    const std::string general = ProtectedDouble(0.25).ToString();
    const std::string grouped = ProtectedLong(1234567).ToString("N0");
    std::locale::global(saved_cpp);
    // Restored after the C++ locale, because setting a named global std::locale also sets the C
    // locale.
    std::setlocale(LC_ALL, saved_c.c_str());
    EXPECT_EQ(fixed, "1,234.50");
    EXPECT_EQ(general, "0.25");
    EXPECT_EQ(grouped, "1,234,567");
}

}  // namespace
}  // namespace pw
