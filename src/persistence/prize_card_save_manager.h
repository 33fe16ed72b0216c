#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "persistence/common_save_manager.h"
#include "persistence/prize_card_save_controller.h"

namespace pw {

// The player's prize cards: the list, the free places and the lost-prize warning.
class PrizeCardSaveManager
    : public FeatureSaveManager<PrizeCardSaveManager, PrizeCardSaveController> {
  public:
    // Empty until loaded.
    const std::vector<PrizeCardItem>& GetAllPrizes() const;
    std::int32_t GetAvailableSlots() const;
    // The stored card; none (and nothing stored) until loaded.
    std::optional<PrizeCardItem> AddNewPrize(std::int32_t units, std::int32_t backIndex);
    void AddBadPrize();
    void DismisBadPrize();
    bool HaveBadPrize() const;
    void ChangeState(std::int32_t index, PrizeCardState state);

    // Payout requests saved before they were sent and not yet settled; empty until loaded.
    const std::vector<PrizeCardClaim>& GetClaims() const;
    std::optional<PrizeCardClaim> FindClaim(std::int32_t index) const;
    void MarkClaim(PrizeCardClaim claim);
    void ClearClaim(std::int32_t index);

    // In memory only: cards whose claim (identity check, then payout) is under way, so a
    // second tap or a repeated outcome never requests a second payout for one card.
    std::set<std::int32_t> claimsRunning;
};

}  // namespace pw
