/*
 * Builds the JSON line of an analytics event and makes random ids. AppendHead writes the opening
 * brace and the six leading keys; ToJson adds the data and the closing brace.
 */
#include "analytics/event_container.h"

#include <charconv>
#include <random>

#include "persistence/json_record.h"

namespace pw {

std::string_view EventTypeName(EventType type) {
    switch (type) {
        case EventType::test_event:
            return "test_event";
        case EventType::monetization:
            return "monetization";
        case EventType::game_specific:
            return "game_specific";
        case EventType::core_platform:
            return "core_platform";
        case EventType::progression:
            return "progression";
        case EventType::verification:
            return "verification";
    }
    return {};
}

namespace Kestrum {

void EventContainer::AppendHead(std::string& out) const {
    out += "{\"event_version\":";
    AppendJsonString(out, event_version);
    out += ",\"event_id\":";
    AppendJsonString(out, event_id);
    out += ",\"event_type\":";
    const std::string_view typeName = EventTypeName(event_type);
    // A value outside the enum has no name, so its number is written, still as a JSON string.
    AppendJsonString(out, typeName.empty() ? std::to_string(static_cast<std::int32_t>(event_type))
                                           : std::string(typeName));
    out += ",\"event_name\":";
    AppendJsonString(out, event_name);
    out += ",\"event_timestamp\":";
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator,
    // so the returned end pointer sets the length.
    char number[24];
    out.append(number, std::to_chars(number, number + sizeof number, event_timestamp).ptr);
    out += ",\"app_version\":";
    AppendJsonString(out, app_version);
}

std::string EventContainer::ToJson(std::string_view eventData) const {
    std::string text;
    AppendHead(text);
    text += ",\"event_data\":";
    // The data goes in unescaped, so it must already be valid JSON.
    text += eventData;
    text += '}';
    return text;
}

std::string NewGuid() {
    // Event ids need to be unique, not secret; the game's own random source stays untouched.
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
    std::uint64_t hi = rng();
    std::uint64_t lo = rng();
    hi = (hi & ~0xF000ull) | 0x4000ull;              // version 4
    lo = (lo & ~(0xC0ull << 56)) | (0x80ull << 56);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(36, '-');
    int pos = 0;
    auto put = [&](std::uint64_t v, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) {
            // Hyphens are already in place and are stepped over. The version digit thus lands at
            // index 14, and the variant digit, one of 8, 9, a or b, at 19.
            if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
                ++pos;
            }
            out[static_cast<std::size_t>(pos++)] = kHex[(v >> (4 * i)) & 0xF];
        }
    };
    put(hi, 16);
    put(lo, 16);
    return out;
}

}  // namespace Kestrum
}  // namespace pw
