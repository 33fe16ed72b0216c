#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw::Invariant {

// Number text with "." as the decimal separator and no grouping, whatever the process locale.
// Fixed notation with `decimals` digits (0 to 99), correctly rounded from the exact binary
// value; no sign in front of an all-zero result; "NaN", "Infinity", "-Infinity".
std::string Fixed(double value, int decimals);
// The shortest text that reads back as the same double.
std::string Shortest(double value);
std::string Integer(std::int64_t value);

// Whole text must be a number; surrounding spaces are allowed.
std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace pw::Invariant
