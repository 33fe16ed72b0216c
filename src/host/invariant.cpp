/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale. The writers format into a stack buffer and copy out the part that was filled. The
 * readers trim, drop one plus sign, parse, and give nullopt unless the whole text was used up.
 */
#include "host/invariant.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace pw::Invariant {
namespace {
// Strips spaces and tabs only; a trailing line break stays and makes the parse fail.
std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) {
        t.remove_prefix(1);
    }
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) {
        t.remove_suffix(1);
    }
    return t;
}
}  // namespace

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    }
    // The largest double has 309 integer digits; room for sign, point and 99 decimals.
    std::array<char, 512> buf{};
    decimals = decimals > 99 ? 99 : decimals;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (ec != std::errc{}) {
        return Shortest(value);
    }
    std::string out(buf.data(), end);
    // "-0" and "-0.00" read as a stray minus sign in a balance.
    if (out[0] == '-' && out.find_first_of("123456789") == std::string::npos) {
        // Fixed(-0.004, 2) comes out as "-0.00" and becomes "0.00", while "-0.01" holds a nonzero
        // digit and keeps its sign.
        out.erase(0, 1);
    }
    return out;
}

std::string Shortest(double value) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;
    return std::string(buf.data(), end);
}

std::string Integer(std::int64_t value) {
    std::array<char, 24> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;
    return std::string(buf.data(), end);
}

std::optional<double> ParseDouble(std::string_view text) {
    text = Trim(text);
    // from_chars takes a leading minus but rejects a plus, so "+5" needs the sign removed first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // pointer must be checked too: "12abc" would otherwise read as 12.
    if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// Parses at 64 bits and then narrows, so "2147483648" gives nullopt instead of wrapping to a
// negative number.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    auto v = ParseInt64(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*v);
}

}  // namespace pw::Invariant
