#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pw {

// Number text for the game, always with "." as decimal separator and "," as group separator,
// whatever the process locale. Formats follow the standard numeric format letters,
// case-insensitive, with an optional precision of up to two digits:
//   "F"n  fixed point with n decimals (default 2)
//   "N"n  like "F", with the integer digits grouped by three
//   "G"n  general: n significant digits (default: the shortest text that reads back exactly),
//         scientific ("1E+15", "1E-05") when the exponent is below -4 or not below n (15 when
//         no n is given for a double)
//   "R"   the shortest text that reads back exactly (doubles only)
//   "D"n  decimal digits, zero-padded to at least n (integers only)
// "" means "G". Anything else throws std::invalid_argument.
// Rounding is to the nearest representable text of the exact binary value (2.675 is stored as
// 2.67499999..., so "F2" gives "2.67"), exact halves to even. A result whose digits are all zero
// carries no minus sign ("0", "0.00"). Non-finite doubles give "NaN", "Infinity", "-Infinity".
std::string FormatNumber(double value, std::string_view format);
std::string FormatNumber(std::int64_t value, std::string_view format);
std::string FormatNumber(std::int32_t value, std::string_view format);

// Fixed point with `decimals` decimals (0 to 99), as "F" above.
std::string FormatFixed(double value, int decimals);

}  // namespace pw
