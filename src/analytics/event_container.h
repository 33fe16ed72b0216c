#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analytics/event_type.h"

namespace pw::Kestrum {

// One event line as the event service reads it; `event_data` is always the last key.
struct EventContainer {
    std::string event_version = "1.0.0";
    std::string event_id;
    EventType event_type = EventType::test_event;
    std::string event_name;
    std::int64_t event_timestamp = 0;
    std::string app_version;

    // The six keys in this order, then ",\"event_data\":" and `eventData` (a JSON object's
    // text) before the closing brace.
    std::string ToJson(std::string_view eventData) const;
    // The line up to the data: `{` and the six keys, without the closing brace.
    void AppendHead(std::string& out) const;
};

// A new random GUID, 36 characters, hyphenated, lowercase.
std::string NewGuid();

}  // namespace pw::Kestrum
