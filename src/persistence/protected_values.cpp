#include "persistence/protected_values.h"

#include <chrono>
#include <mutex>
#include <random>

#include "host/log.h"

namespace pw::protected_detail {
namespace {

// Created on first use. Seeded from the clock and the system's entropy source together, so two
// runs started in the same clock tick still differ.
template <class Tag>
class KeyGenerator {
  public:
    static std::uint64_t Next() {
        static KeyGenerator generator;
        std::lock_guard lock(generator.mutex_);
        return generator.engine_();
    }

  private:
    KeyGenerator() {
        std::random_device device;
        const auto now = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), static_cast<std::uint32_t>(now),
                           static_cast<std::uint32_t>(now >> 32)};
        engine_.seed(seed);
    }

    std::mutex mutex_;
    std::mt19937_64 engine_;
};

// Uniform in [0, 2^31 - 1]: a non-negative int32.
template <class Tag>
std::int64_t NextNonNegativeInt32() {
    return static_cast<std::int64_t>(KeyGenerator<Tag>::Next() >> 33);
}

}  // namespace

// Keys are never 0: a zero key would leave the number in plain form and, for the long, would
// make the next read reset the value to 0.

std::int64_t DoubleTraits::DrawKey() {
    for (;;) {
        // 53 random bits give a double in [0, 1) without the rounding up to 1 that a
        // floating-point distribution can hit.
        const double unit =
            static_cast<double>(KeyGenerator<DoubleTraits>::Next() >> 11) * 0x1.0p-53;
        const auto bits = std::bit_cast<std::int64_t>(unit);
        if (bits != 0) {
            return bits;
        }
    }
}

std::int64_t LongTraits::DrawKey() {
    for (;;) {
        const std::int64_t high = NextNonNegativeInt32<LongTraits>();
        const std::int64_t low = NextNonNegativeInt32<LongTraits>();
        const std::int64_t key = (high << 32) | low;
        if (key != 0) {
            return key;
        }
    }
}

std::int32_t IntTraits::DrawKey() {
    for (;;) {
        const auto key = static_cast<std::int32_t>(NextNonNegativeInt32<IntTraits>());
        if (key != 0) {
            return key;
        }
    }
}

void LogEqualsWithPlainNumber() {
    Log::Error(
        "Trying to compare ProtectedValue with a basic type value via Equals. This will fail "
        "even if the values are identical.");
}

std::int32_t HashPair(std::int64_t key, std::int64_t value) {
    auto mixed = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL;
    mixed ^=
        static_cast<std::uint64_t>(value) + 0x7F4A7C159E3779B9ULL + (mixed << 6) + (mixed >> 2);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(mixed ^ (mixed >> 32)));
}

}  // namespace pw::protected_detail
