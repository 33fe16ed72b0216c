#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "economy/number_format.h"

namespace pw {

namespace protected_detail {

// One generator per member, seeded once per process; the keys only need to differ between
// runs and values, not to resist prediction.
struct DoubleTraits {
    using Number = double;
    using Bits = std::int64_t;
    // A key of 0 only means "not keyed yet"; the next Set draws one.
    static constexpr bool kUnkeyedReadsAsZero = false;
    static Bits DrawKey();  // the bits of a random double in (0, 1)
    static Bits ToBits(Number number) { return std::bit_cast<Bits>(number); }
    static Number FromBits(Bits bits) { return std::bit_cast<Number>(bits); }
    static Number Add(Number a, Number b) { return a + b; }
    static Number Subtract(Number a, Number b) { return a - b; }
};

template <class Integer>
struct IntegerTraits {
    using Number = Integer;
    using Bits = Integer;
    static Bits ToBits(Number number) { return number; }
    static Number FromBits(Bits bits) { return bits; }
    // Wraps around on overflow instead of being undefined.
    static Number Add(Number a, Number b) {
        using U = std::make_unsigned_t<Integer>;
        return static_cast<Number>(static_cast<U>(a) + static_cast<U>(b));
    }
    static Number Subtract(Number a, Number b) {
        using U = std::make_unsigned_t<Integer>;
        return static_cast<Number>(static_cast<U>(a) - static_cast<U>(b));
    }
};

struct LongTraits : IntegerTraits<std::int64_t> {
    // A key of 0 means the value is 0: reading it first keys it as 0.
    static constexpr bool kUnkeyedReadsAsZero = true;
    static Bits DrawKey();  // (random non-negative int32 << 32) | random non-negative int32
};

struct IntTraits : IntegerTraits<std::int32_t> {
    static constexpr bool kUnkeyedReadsAsZero = false;
    static Bits DrawKey();  // a random positive int32
};

void LogEqualsWithPlainNumber();
std::int32_t HashPair(std::int64_t key, std::int64_t value);

template <class U>
concept Arithmetic = std::is_arithmetic_v<U>;

}  // namespace protected_detail

// A number kept in memory only XOR-combined with a random key, so that a memory scanner does not
// find it. Behaves like the number it wraps; every copy and every arithmetic result gets a
// fresh key, so the same number is stored differently after every change.
template <class Traits>
class ProtectedValue {
  public:
    using Number = typename Traits::Number;
    using Bits = typename Traits::Bits;

    // Never assigned: reads as 0.
    ProtectedValue() = default;
    ProtectedValue(Number number) { Recreate(number); }  // NOLINT: implicit like the number
    ProtectedValue(const ProtectedValue& other) { Recreate(other.Get()); }
    ProtectedValue& operator=(const ProtectedValue& other) {
        Recreate(other.Get());
        return *this;
    }
    // A temporary's key is already fresh and dies with it, so it can be taken over.
    ProtectedValue(ProtectedValue&& other) noexcept : key(other.key), _value(other._value) {
        other.key = 0;
        other._value = 0;
    }
    ProtectedValue& operator=(ProtectedValue&& other) noexcept {
        if (this != &other) {
            key = other.key;
            _value = other._value;
            other.key = 0;
            other._value = 0;
        }
        return *this;
    }
    ~ProtectedValue() = default;

    Number Get() const {
        if constexpr (Traits::kUnkeyedReadsAsZero) {
            if (key == 0) {
                Recreate(0);
            }
        }
        return Traits::FromBits(key ^ _value);
    }

    // Keeps the existing key; draws one if there is none yet.
    void Set(Number number) {
        if (key == 0) {
            Recreate(number);
        } else {
            _value = Traits::ToBits(number) ^ key;
        }
    }

    operator Number() const { return Get(); }  // NOLINT: implicit like the number

    // -1, 0 or 1. A NaN equals NaN and is below every other number, so this is a total order.
    int CompareTo(Number other) const {
        const Number number = Get();
        if (number < other) {
            return -1;
        }
        if (number > other) {
            return 1;
        }
        if (number == other) {
            return 0;
        }
        if constexpr (std::is_floating_point_v<Number>) {
            if (number != number) {
                return other != other ? 0 : -1;
            }
        }
        return 1;
    }

    std::string ToString() const { return FormatNumber(Get(), ""); }
    std::string ToString(std::string_view format) const { return FormatNumber(Get(), format); }

    // True only for the same stored pair: the same number under another key is not Equals
    // (compare numbers with ==).
    bool Equals(const ProtectedValue& other) const {
        return key == other.key && _value == other._value;
    }
    // Always false, and logged, because the stored pair never equals a plain number.
    bool Equals(Number) const {
        protected_detail::LogEqualsWithPlainNumber();
        return false;
    }
    // Anything else (other number types, other protected members, nullptr) is never Equals.
    template <class Other>
    bool Equals(const Other&) const {
        return false;
    }
    // Consistent with Equals, not with ==; do not key hash containers with == on it.
    std::int32_t GetHashCode() const {
        return protected_detail::HashPair(static_cast<std::int64_t>(key),
                                          static_cast<std::int64_t>(_value));
    }

    // The stored pair, for tests and diagnostics.
    Bits Key() const { return key; }
    Bits EncodedValue() const { return _value; }

    friend ProtectedValue operator+(const ProtectedValue& a, const ProtectedValue& b) {
        return ProtectedValue(Traits::Add(a.Get(), b.Get()));
    }
    friend ProtectedValue operator-(const ProtectedValue& a, const ProtectedValue& b) {
        return ProtectedValue(Traits::Subtract(a.Get(), b.Get()));
    }
    ProtectedValue& operator+=(const ProtectedValue& other) { return *this = *this + other; }
    ProtectedValue& operator-=(const ProtectedValue& other) { return *this = *this - other; }

    // With a plain number the result is a plain number, as with the number itself.
    template <protected_detail::Arithmetic U>
    friend auto operator+(const ProtectedValue& a, U b) {
        return a.Get() + b;
    }
    template <protected_detail::Arithmetic U>
    friend auto operator+(U a, const ProtectedValue& b) {
        return a + b.Get();
    }
    template <protected_detail::Arithmetic U>
    friend auto operator-(const ProtectedValue& a, U b) {
        return a.Get() - b;
    }
    template <protected_detail::Arithmetic U>
    friend auto operator-(U a, const ProtectedValue& b) {
        return a - b.Get();
    }

    friend bool operator==(const ProtectedValue& a, const ProtectedValue& b) {
        return a.Get() == b.Get();
    }
    friend auto operator<=>(const ProtectedValue& a, const ProtectedValue& b) {
        return a.Get() <=> b.Get();
    }
    template <protected_detail::Arithmetic U>
    friend bool operator==(const ProtectedValue& a, U b) {
        return a.Get() == b;
    }
    template <protected_detail::Arithmetic U>
    friend auto operator<=>(const ProtectedValue& a, U b) {
        return a.Get() <=> b;
    }

  private:
    // Const so that a ProtectedLong read while unkeyed can key itself.
    void Recreate(Number number) const {
        key = Traits::DrawKey();
        _value = Traits::ToBits(number) ^ key;
    }

    mutable Bits key = 0;
    mutable Bits _value = 0;
};

using ProtectedDouble = ProtectedValue<protected_detail::DoubleTraits>;
using ProtectedLong = ProtectedValue<protected_detail::LongTraits>;
using ProtectedInt = ProtectedValue<protected_detail::IntTraits>;

}  // namespace pw
