#pragma once

#include <cstdint>

#include "persistence/basic_card_save_controller.h"
#include "persistence/common_save_manager.h"

namespace pw {

// The main screen's cards: the allowance ("available"), the card tier, the first-card tutorial
// flag, the out-of-cards cooldown and the lucky card cadence.
class BasicCardSaveManager
    : public FeatureSaveManager<BasicCardSaveManager, BasicCardSaveController> {
  public:
    std::int32_t GetAvailable() const;
    void AddAvailable(std::int32_t diff);
    std::int32_t GetTier() const;
    void IncrementTier();
    void SetTier(std::int32_t tier);
    bool HasShownTutorial() const;
    void SetHasShownTutorial();

    // Sets the end of the out-of-cards cooldown from now.
    void RefreshTimer();
    std::int64_t GetRefreshTimeInTicks() const;
    // Refills the allowance when the out-of-cards cooldown ends.
    void PerformGeneralReset();
    bool ShouldShowLuckyCard() const;
};

}  // namespace pw
