#pragma once

#include <cstdint>
#include <vector>

#include "persistence/common_save_controller.h"

namespace pw {

// The prize cards won by super wins, their places and the flag of a prize lost for lack of one.
class PrizeCardSaveController : public CommonSaveController {
  public:
    PrizeCardFeatureSave* prizes = nullptr;

    void Load(const Config& config, SaveObject& saveObject) override;
    void Discover() override;
    void ForceGeneralReset(const Config& config, bool isFirstTime) override;

    const std::vector<PrizeCardItem>& GetAllPrizes() const { return prizes->items; }
    // Places left: `maxPayouts` less the cards not yet claimed, never below 0.
    std::int32_t GetAvailableSlots() const;
    // Stores a locked card of the current card tier at the end of the list and reports it.
    PrizeCardItem AddNewPrize(std::int32_t units, std::int32_t backIndex);
    void AddBadPrize() { prizes->haveBad = true; }
    void DismisBadPrize() { prizes->haveBad = false; }
    bool HaveBadPrize() const { return prizes->haveBad; }
    // Nothing for an index outside the list.
    void ChangeState(std::int32_t index, PrizeCardState state);

    const std::vector<PrizeCardClaim>& claims() const { return prizes->claims; }
    const PrizeCardClaim* FindClaim(std::int32_t index) const;
    // Replaces the card's claim, if any.
    void MarkClaim(PrizeCardClaim claim);
    void ClearClaim(std::int32_t index);
};

}  // namespace pw
