/*
 * Turns raw file bytes into valid UTF-8. A leading byte-order mark is cut off first, text that is
 * already valid is copied as it is, and damaged text goes through a loop that copies good
 * sequences and puts a replacement character in place of bad ones.
 */
#include "persistence/utf8_text.h"

#include <cstdint>

#include "persistence/save_file_codec.h"

namespace pw {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `i`, or 0; `*consumed` is then the ill-formed prefix
// to replace by one U+FFFD.
std::size_t WellFormedAt(std::string_view s, std::size_t i, std::size_t* consumed) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = at(i);
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        *consumed = 1;
        return 0;
    }
    // Byte 0 is already accepted as the lead, so k counts the bytes accepted so far. For F0 9F 8E
    // followed by "z", length is 4 and the loop stops at k = 3: three bytes become one replacement
    // and "z" is read afresh.
    std::size_t k = 1;
    for (; k < length && i + k < s.size(); ++k) {
        const std::uint8_t b = at(i + k);
        // Just the second byte has a range that depends on the lead; ED A0 fails here at k = 1, so
        // ED is replaced alone.
        const bool ok = k == 1 ? b >= low && b <= high : IsContinuation(b);
        if (!ok) {
            break;
        }
    }
    if (k == length) {
        return length;
    }
    *consumed = k;
    return 0;
}

}  // namespace

std::string Utf8Text::Decode(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    if (SaveFileCodec::IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size() + 16);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t n = WellFormedAt(bytes, i, &consumed);
        if (n > 0) {
            text.append(bytes.substr(i, n));
            i += n;
        } else {
            text.append(kReplacement);
            // At least 1 whenever n is 0, so the loop moves forward on bad input too.
            i += consumed;
        }
    }
    return text;
}

}  // namespace pw
