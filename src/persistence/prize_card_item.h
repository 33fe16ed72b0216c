#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// A card's payout request that may have reached the backend without its answer reaching the
// game: saved before the request, so that after a restart the backend's payout list tells
// whether the card was paid (a payout of `optionId` not among `knownPayouts`) or is free again.
struct PrizeCardClaim {
    std::int32_t index = 0;                 // the card
    std::int32_t units = 0;                 // its units
    std::int32_t optionId = 0;              // the option requested
    std::vector<std::string> knownPayouts;  // the player's payout ids before the request

    bool operator==(const PrizeCardClaim&) const = default;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("index", self.index);
        v("units", self.units);
        v("optionId", self.optionId);
        v("knownPayouts", self.knownPayouts);
    }
};

}  // namespace pw
