/*
 * Turns numbers into text that does not depend on the process locale. FormatNumber parses the
 * format into a letter and a precision and then branches on the letter: fixed and grouped doubles
 * go through FormatFixed, while the general form reduces the value to significant digits and an
 * exponent for LayoutGeneral. The integer overload works on the digits of the magnitude and adds
 * the sign itself, so a 64-bit value never loses digits in a double. Both overloads share the
 * parser, the grouping and the general layout, but each accepts its own set of letters.
 */
#include "economy/number_format.h"

#include "host/invariant.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pw {
namespace {

struct ParsedFormat {
    char letter;    // upper case
    int precision;  // -1 when none was given
};

[[noreturn]] void ThrowBadFormat(std::string_view format) {
    throw std::invalid_argument("Unsupported number format \"" + std::string(format) + "\"");
}

// Checks only the shape of the format: "f2" gives 'F' and 2, and "X" passes too. Refusing letters
// is left to the FormatNumber overloads.
ParsedFormat ParseFormat(std::string_view format) {
    if (format.empty()) {
        return {'G', -1};
    }
    char letter = format[0];
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    const std::string_view digits = format.substr(1);
    // Two digits cap the precision at 99, which the buffer in GeneralDouble and the range of
    // FormatFixed count on.
    if (digits.size() > 2) {
        ThrowBadFormat(format);
    }
    int precision = -1;
    if (!digits.empty()) {
        // "F0" ends with precision 0 while "F" keeps -1, so callers can tell zero decimals from
        // the default.
        precision = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                ThrowBadFormat(format);
            }
            precision = precision * 10 + (c - '0');
        }
    }
    return {letter, precision};
}

std::string NonFinite(double value) {
    // NaN has to be tested first: it compares false with everything and would come out as
    // "Infinity" below.
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

// Adds a comma after an integer digit when a multiple of three digits is still to come; sign and
// fraction are copied as they are. In "-1234.50" three digits remain after the 1, which gives
// "-1,234.50".
std::string GroupThousands(std::string_view text) {
    const std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        dot = text.size();
    }
    std::string out(text.substr(0, start));
    const std::size_t integer_digits = dot - start;
    for (std::size_t i = 0; i < integer_digits; ++i) {
        out += text[start + i];
        const std::size_t remaining = integer_digits - i - 1;
        if (remaining > 0 && remaining % 3 == 0) {
            out += ',';
        }
    }
    out += text.substr(dot);
    return out;
}

std::string DecimalText(int number) {
    std::array<char, 16> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), result.ptr);
}

void StripTrailingZeros(std::string& digits) {
    // One digit is kept, so "000" becomes "0", the text GeneralDouble tests for zero.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
}

// Lays out significant digits d1 d2 ... with value d1.d2... x 10^exponent in the general format.
std::string LayoutGeneral(bool negative, const std::string& digits, int exponent,
                          int max_fixed_exponent) {
    std::string out = negative ? "-" : "";
    // With digits "123" and a limit of 3, exponent 4 gives "1.23E+04" and exponent -4 gives
    // "0.000123".
    if (exponent > -5 && exponent < max_fixed_exponent) {
        if (exponent >= 0) {
            const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integer_digits) {
                out += digits;
                // Puts back zeros that were stripped earlier: digits "1" with exponent 2 become
                // "100".
                out.append(integer_digits - digits.size(), '0');
            } else {
                out += digits.substr(0, integer_digits);
                out += '.';
                out += digits.substr(integer_digits);
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits, as in "E+04", and a third only when needed.
    if (magnitude < 10) {
        out += '0';
    }
    out += DecimalText(magnitude);
    return out;
}

// Lets to_chars do the rounding in scientific form, then takes the text apart. For 12345.678 with
// precision 3 it writes "1.23e+04", which becomes digits "123" and exponent 4.
std::string GeneralDouble(double value, int precision) {
    // Room for a sign, 99 significant digits, the point and a three-digit exponent.
    std::array<char, 128> buffer{};
    // to_chars counts the digits after the point, one fewer than the significant ones. A precision
    // of 0 or -1 selects the shortest text that reads back exactly.
    const auto result = precision > 0
                            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific, precision - 1)
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific);
    if (result.ec != std::errc{}) {
        throw std::runtime_error("number does not fit its text buffer");
    }
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const bool negative = text[0] == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    const bool exponent_negative = text[e + 1] == '-';
    int exponent = 0;
    // The exponent has a sign even when it is positive, so its digits start two places after the
    // 'e'.
    for (char c : text.substr(e + 2)) {
        exponent = exponent * 10 + (c - '0');
    }
    if (exponent_negative) {
        exponent = -exponent;
    }
    StripTrailingZeros(digits);
    // Negative zero ends up here as well and loses its sign.
    if (digits == "0") {
        return "0";
    }
    // Without a precision the limit is 15: 1e15 turns scientific, while 123456789012345 has
    // exponent 14 and stays plain.
    return LayoutGeneral(negative, digits, exponent, precision > 0 ? precision : 15);
}

// Rounds a decimal digit string to `keep` significant digits, exact halves to even.
// Returns true when the carry added a digit in front ("999" -> "1000").
bool RoundDigits(std::string& digits, std::size_t keep) {
    // `keep` must be at least 1, because the last kept digit is read below; the caller checks for
    // a positive precision first.
    if (digits.size() <= keep) {
        return false;
    }
    const char first_dropped = digits[keep];
    const bool rest_zero = digits.find_first_not_of('0', keep + 1) == std::string::npos;
    const bool last_kept_odd = (digits[keep - 1] - '0') % 2 == 1;
    // To two digits, "125" is an exact half after an even 2 and gives "12", "135" gives "14", and
    // "1251" lies above the half and gives "13".
    const bool round_up =
        first_dropped > '5' || (first_dropped == '5' && (!rest_zero || last_kept_odd));
    digits.resize(keep);
    if (!round_up) {
        return false;
    }
    for (std::size_t i = keep; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    // Only nines were kept. "99999" to two digits has become "00", turns into "100" and is cut to
    // "10"; the caller raises the exponent to match.
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    return true;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    // Repeats the parser's limit for callers that come here directly.
    if (decimals < 0 || decimals > 99) {
        throw std::invalid_argument("decimals out of range: " + DecimalText(decimals));
    }
    return Invariant::Fixed(value, decimals);
}

std::string FormatNumber(double value, std::string_view format) {
    const ParsedFormat parsed = ParseFormat(format);
    // Tested before the value, so an unsupported format throws for NaN and infinities too.
    if (parsed.letter != 'F' && parsed.letter != 'N' && parsed.letter != 'G' &&
        parsed.letter != 'R') {
        ThrowBadFormat(format);
    }
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    switch (parsed.letter) {
        case 'F':
            return FormatFixed(value, parsed.precision < 0 ? 2 : parsed.precision);
        case 'N':
            return GroupThousands(FormatFixed(value, parsed.precision < 0 ? 2 : parsed.precision));
        case 'G':
            return GeneralDouble(value, parsed.precision);
        default:  // 'R'
            // A precision after "R" is read but has no effect.
            return GeneralDouble(value, 0);
    }
}

std::string FormatNumber(std::int64_t value, std::string_view format) {
    const ParsedFormat parsed = ParseFormat(format);
    const bool negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude);
    std::string digits(buffer.data(), result.ptr);
    const std::string sign = negative ? "-" : "";

    switch (parsed.letter) {
        case 'D': {
            const auto width =
                static_cast<std::size_t>(parsed.precision < 0 ? 0 : parsed.precision);
            // The width counts digits without the sign, so -42 with "D5" gives "-00042". Longer
            // numbers are not cut.
            if (digits.size() < width) {
                digits.insert(0, width - digits.size(), '0');
            }
            return sign + digits;
        }
        case 'F':
        case 'N': {
            const int decimals = parsed.precision < 0 ? 2 : parsed.precision;
            std::string text = sign + digits;
            if (decimals > 0) {
                text += '.';
                text.append(static_cast<std::size_t>(decimals), '0');
            }
            return parsed.letter == 'N' ? GroupThousands(text) : text;
        }
        case 'G': {
            if (magnitude == 0) {
                return "0";
            }
            // Taken before RoundDigits shortens the string, since the exponent depends on the full
            // length.
            int exponent = static_cast<int>(digits.size()) - 1;
            if (parsed.precision > 0 &&
                RoundDigits(digits, static_cast<std::size_t>(parsed.precision))) {
                ++exponent;
            }
            StripTrailingZeros(digits);
            // Without a precision the limit is out of reach, so a 19-digit value still prints in
            // plain digits.
            return LayoutGeneral(negative, digits, exponent,
                                 parsed.precision > 0 ? parsed.precision : INT_MAX);
        }
        default:
            ThrowBadFormat(format);
    }
}

std::string FormatNumber(std::int32_t value, std::string_view format) {
    return FormatNumber(static_cast<std::int64_t>(value), format);
}

}  // namespace pw
