#pragma once

#include <cstdint>

namespace pw {

// Stored as its number; keep the values stable.
enum class PrizeCardState : std::int32_t {
    None = 0,
    Locked = 1,
    ToReveal = 2,
    InProgress = 3,
    ToClaim = 4,
    Claimed = 5,
};

// A prize card won by the player.
struct PrizeCardItem {
    std::int32_t index = 0;  // position in the prize list
    std::int32_t tier = 0;   // card tier when won
    std::int32_t units = 0;  // payout value in units
    PrizeCardState state = PrizeCardState::None;
    std::int32_t back = 0;  // card back picture

    bool operator==(const PrizeCardItem&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("index", self.index);
        v("tier", self.tier);
        v("units", self.units);
        v("state", self.state);
        v("back", self.back);
    }
};

}  // namespace pw
