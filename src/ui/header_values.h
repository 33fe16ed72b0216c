#pragma once

#include <cstdint>
#include <optional>

#include "economy/config.h"

namespace pw {

// What the header's widgets read of the level: the tier index and the row of the next level.
// At the last tier row there is no next row: the row of the tier itself stands in, so the
// progress reads full and nothing is read past the table.
struct HeaderLevel {
    std::int32_t tier = 0;
    const TierData* next = nullptr;  // none while the tables are not loaded
    bool atLastRow = false;

    static HeaderLevel Current();
    // Coins the next level needs; 0 when unknown.
    std::int32_t coinsNeeded() const { return next != nullptr ? next->coinsNeeded : 0; }
};

// Whether the services the header reads are all there: the save, the inventory, the tables,
// the card level and, when playing online, the backend's mirror of the wallet.
bool HeaderServicesReady();

}  // namespace pw
