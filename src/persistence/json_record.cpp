/*
 * Supports reading and writing JSON records: errors that say where in the document a value was
 * wrong, the wording of those errors, and fast string output. An error starts with a bare reason
 * and gains its path as callers prepend keys and indexes on the way out. Text made only of
 * printable ASCII is escaped by hand, and the rest goes through the JSON library.
 */
#include "persistence/json_record.h"

#include <algorithm>
#include <cstddef>

namespace pw {

JsonRecordError::JsonRecordError(std::string reason)
    : reason_(std::move(reason)), message_(reason_) {}

void JsonRecordError::PrependKey(std::string_view key) {
    Prepend(std::string(key));
}

void JsonRecordError::PrependIndex(std::size_t index) {
    Prepend("[" + std::to_string(index) + "]");
}

// The path grows from the innermost segment outwards. Prepending "value", then index 2, then "it"
// gives "value", "[2].value" and "it[2].value"; the dot is left out before a bracket.
void JsonRecordError::Prepend(std::string segment) {
    if (!path_.empty() && path_.front() != '[') {
        segment += '.';
    }
    path_ = segment + path_;
    message_ = "at " + path_ + ": " + reason_;
}

namespace json_detail {

namespace {

std::string WithArticle(std::string_view typeName) {
    const bool vowel = !typeName.empty() &&
                       std::string_view("aeiou").find(typeName.front()) != std::string_view::npos;
    return std::string(vowel ? "an " : "a ") + std::string(typeName);
}

}  // namespace

void ThrowMismatch(std::string_view expected, std::string_view foundType) {
    throw JsonRecordError("expected " + std::string(expected) + ", found " +
                          (foundType == "null" ? std::string("null") : WithArticle(foundType)));
}

void ThrowOutOfRange(std::string_view expected, std::string_view number) {
    throw JsonRecordError("expected " + std::string(expected) + ", found " + std::string(number));
}

void ThrowTooManyElements(std::size_t capacity, std::size_t found) {
    throw JsonRecordError("expected at most " + std::to_string(capacity) + " elements, found " +
                          std::to_string(found));
}

std::string IntegerName(bool isSigned, int bits) {
    return std::string(isSigned ? "an int" : "a uint") + std::to_string(bits) + " number";
}

std::string FloatingName(int bits) {
    return "a " + std::to_string(bits) + "-bit number";
}

}  // namespace json_detail

std::string DumpCompact(const nlohmann::ordered_json& json) {
    // Invalid UTF-8 is written as the replacement character; the library's default handler would
    // throw instead.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AppendJsonString(std::string& out, std::string_view text) {
    // Byte-wide counters over short chunks, which the compiler turns into vector code: event
    // lines are long and full of quotes.
    bool unusual = false;
    std::size_t escapes = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t left = text.size(); left > 0;) {
        // Each byte adds at most 1 to quotes, so a chunk of 255 is the longest that cannot wrap
        // the byte-wide counter.
        const std::size_t chunk = std::min<std::size_t>(left, 255);
        unsigned char odd = 0;
        unsigned char quotes = 0;
        for (std::size_t i = 0; i < chunk; ++i) {
            const unsigned char b = bytes[i];
            // The subtraction wraps, so one comparison tests both ends: 0x1F becomes 0xFF and 0x7F
            // becomes 0x5F, both flagged, while 0x7E becomes 0x5E and passes.
            odd |= static_cast<unsigned char>(static_cast<unsigned char>(b - 0x20) >= 0x5F);
            quotes += static_cast<unsigned char>((b == '"') + (b == '\\'));
        }
        unusual |= odd != 0;  // outside 0x20 to 0x7E
        escapes += quotes;
        bytes += chunk;
        left -= chunk;
    }
    if (unusual) {
        out += DumpCompact(nlohmann::ordered_json(text));
        return;
    }
    const std::size_t at = out.size();
    // Exact size, as the loop below writes without bounds checks: a"b needs 3 characters, 1
    // backslash and 2 quotes, so 6.
    out.resize(at + text.size() + escapes + 2);  // grows geometrically, so appends stay linear
    char* w = out.data() + at;
    *w++ = '"';
    if (escapes == 0) {
        w = std::copy(text.begin(), text.end(), w);
    } else {
        for (const char c : text) {
            *w = '\\';  // kept only where the next character needs it
            // Advances past the backslash only for a quote or a backslash; for other characters
            // the next write overwrites it.
            w += static_cast<std::ptrdiff_t>(c == '"') + static_cast<std::ptrdiff_t>(c == '\\');
            *w++ = c;
        }
    }
    *w = '"';
}

void AppendJsonFloating(std::string& out, double value) {
    // The library keeps a whole number recognisable as floating, so 100 is written as 100.0, and
    // it writes NaN and infinities as null.
    out += DumpCompact(nlohmann::ordered_json(value));
}

std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string& error) {
    try {
        // Parse failures arrive as exceptions and stop here; error is set only in that case and
        // keeps its old content on success.
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& failure) {
        error = std::string("not valid JSON: ") + failure.what();
        return std::nullopt;
    }
}

}  // namespace pw
