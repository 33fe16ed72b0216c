#pragma once

#include <cstdint>

#include "persistence/common_save_controller.h"

namespace pw {

// The slots machine's record: the display-only jackpot, the minigame symbol and the daily refill
// of the free slots spins.
class LuckySlotsSaveController : public CommonSaveController {
  public:
    static constexpr std::int32_t minRandom = 10'000'000;
    static constexpr std::int32_t maxRandom = 20'000'000;
    static constexpr std::int32_t maxMax = 30'000'000;
    static constexpr std::int32_t minMin = 1'000'000;
    static constexpr std::int32_t minUpdate = 10'000;
    static constexpr std::int32_t maxUpdate = 90'000;
    static constexpr std::int32_t step = 500;

    LuckySlotsFeatureSave* slots = nullptr;

    // A record never set up is set up here: a starting jackpot and one counter per slots reward.
    void Load(const Config& config, SaveObject& saveObject) override;
    void Discover() override;
    void ForceGeneralReset(const Config& config, bool isFirstTime) override;

    SymbolType GetMinigameSymbol() const { return slots->miniGameSymbol; }
    void SetMinigameSymbol(SymbolType symbol) { slots->miniGameSymbol = symbol; }
    std::int32_t GetJackpot() const { return slots->jackpot; }
    void UpdateJackpot(std::int32_t added);
    // A small random raise; a jackpot that reaches `maxMax` starts again lower.
    void IncreaseJackpotRandomly();
};

}  // namespace pw
