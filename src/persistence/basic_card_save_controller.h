#pragma once

#include <cstdint>

#include "host/date_time.h"

#include "persistence/common_save_controller.h"

namespace pw {

// The card allowance, the card tier and the lucky card cadence of the main screen.
class BasicCardSaveController : public CommonSaveController {
  public:
    BasicCardFeatureSave* basic = nullptr;

    void Load(const Config& config, SaveObject& saveObject) override;
    void Discover() override;
    // A played card also advances the lucky card cadence.
    void AddPlayed(std::int32_t diff) override;
    void ForceGeneralReset(const Config& config, bool isFirstTime) override;

    // The end of the out-of-cards cooldown: now plus the configured refresh time.
    void RefreshTimer();
    std::int64_t GetRefreshTimeInTicks() const { return basic->refresh; }
    // The refill at the end of the out-of-cards cooldown; the day's reset moment is left alone.
    void PerformGeneralReset() { ForceGeneralReset(config, false); }
    bool ShouldShowLuckyCard() const;

  private:
    // Fields of a damaged save that the game cannot play with: the tier and the cooldown end.
    void BringIntoRange();
    TimeSpan CooldownLength() const;

    std::int64_t cadenceLength_ = 0;  // cards in one round of the cadence
};

}  // namespace pw
