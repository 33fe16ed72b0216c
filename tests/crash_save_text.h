#pragma once

#include <cstdint>
#include <string>

namespace pw::testing {

// The n-th save text of the crash test: a JSON save whose size changes from one write to the
// next, so a torn or mixed file cannot pass for either neighbour.
inline std::string CrashSaveText(std::int64_t n) {
    std::uint64_t x = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ULL + 1;
    const std::size_t length = 200 + static_cast<std::size_t>(x % 6000);
    std::string pad;
    pad.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        pad.push_back(static_cast<char>('a' + x % 26));
    }
    return R"({"n":)" + std::to_string(n) + R"(,"ps":{"name":"Zoë","pad":")" + pad + R"("}})";
}

}  // namespace pw::testing
