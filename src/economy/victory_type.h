#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw {

// The kind of victory popup shown after a win. Stored as its number; keep the values stable.
enum class VictoryType : std::int32_t {
    Standard = 0,
    BigWin = 1,
    EpicWin = 2,
    MegaWin = 3,
    SuperWin = 4,
    DollarReveal = 5,
    AnotherReward = 6,
    Adjoe = 7,
};

// A table cell naming a victory type: the enumerator's name (case as written) or its number,
// with surrounding spaces allowed. A number outside the enumeration is refused.
std::optional<VictoryType> ParseVictoryType(std::string_view text);

// The enumerator's name; a value outside the enumeration gives its number.
std::string VictoryTypeName(VictoryType type);

}  // namespace pw
