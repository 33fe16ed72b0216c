#pragma once

#include <cstdint>
#include <memory>

#include "slots/slots_machine.h"

namespace pw {

// The game's slots machine, opened from its entry button on the main screen. Its spins,
// refill moment and jackpot live in the lucky-slots save.
class LuckySlotsMachine : public SlotsMachine {
  public:
    std::weak_ptr<HostObject> myButton;
    std::weak_ptr<HostObject> parentScreen;

    ProtectedLong GetTimer() override;
    void SetTimer(std::int64_t seconds) override;
    void IncrementSpins(const FeaturePlayedResult& result) override;
    std::int32_t GetJackpot() override;
    void IncreaseJackpot() override;
    void UpdateJackpot(std::int32_t difference) override;

    // The minigame panel's buttons; ignored while a wheel spins.
    void OpenMinigame();
    void CloseMinigame();
    void DisableMinigameButton();
    void EnableMinigameButton();

    static bool ServicesReady();

  protected:
    void Start() override;
    void OnEnable() override;

  private:
    FrameRoutine StartWhenReady();
    FrameRoutine EnableWhenReady();
    void ShowButton(bool on);
    RoutineId enable_;
};

}  // namespace pw
