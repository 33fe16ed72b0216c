/*
 * Converts between an enumeration's numbers and names through a table indexed by value, so the
 * order of the names must match the enumerators. Parsing tries the names before a number, and
 * naming falls back to the number for a value outside the table.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/invariant.h"

namespace pw::detail {

// Name or number of an enumeration whose values are 0 to names.size() - 1.
inline std::optional<std::int32_t> ParseEnumName(std::string_view text,
                                                 std::span<const std::string_view> names) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The match is exact, including case.
        if (names[i] == text) {
            return static_cast<std::int32_t>(i);
        }
    }
    const auto number = Invariant::ParseInt32(text);
    // With twelve names "11" is accepted, while "12" and "-1" give no value.
    if (number && *number >= 0 && static_cast<std::size_t>(*number) < names.size()) {
        return number;
    }
    return std::nullopt;
}

inline std::string EnumName(std::int32_t value, std::span<const std::string_view> names) {
    if (value >= 0 && static_cast<std::size_t>(value) < names.size()) {
        return std::string(names[static_cast<std::size_t>(value)]);
    }
    return Invariant::Integer(value);
}

}  // namespace pw::detail
