/*
 * Turns victory types into text and back through one name table, leaving the matching and the
 * out-of-range cases to the shared enum helpers.
 */
#include "economy/victory_type.h"

#include <array>

#include "economy/enum_names.h"

namespace pw {
namespace {

// A name's position is its enumerator's value: "MegaWin" at index 3 is MegaWin = 3, so both orders
// must match.
constexpr std::array<std::string_view, 8> kNames{
    "Standard", "BigWin",       "EpicWin",       "MegaWin",
    "SuperWin", "DollarReveal", "AnotherReward", "Adjoe",
};

}  // namespace

std::optional<VictoryType> ParseVictoryType(std::string_view text) {
    const auto value = detail::ParseEnumName(text, kNames);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<VictoryType>(*value);
}

std::string VictoryTypeName(VictoryType type) {
    return detail::EnumName(static_cast<std::int32_t>(type), kNames);
}

}  // namespace pw
