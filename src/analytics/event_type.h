#pragma once

#include <cstdint>
#include <string_view>

namespace pw {

// The kind of an analytics event; its value name travels as text.
enum class EventType : std::int32_t {
    test_event = 0,
    monetization = 1,
    game_specific = 2,
    core_platform = 3,
    progression = 4,
    verification = 5,
};

// "monetization" and so on; the number as text for a value outside the list.
std::string_view EventTypeName(EventType type);

}  // namespace pw
