#pragma once

#include <cstdint>

#include "wheel/spinning_wheel.h"

namespace pw {

// The main screen's wheel: draws from the current tier's card rewards, is shown while cards
// are left and hidden when they run out, and counts every spin in the lucky-spin save.
class LuckySpinningWheel : public SpinningWheel {
  public:
    // On OutOfCardsDlg: the wheel's object goes off.
    void OutOfSpins();
    // On OnShowLuckyWheel: the wheel's object comes back.
    void ActivateWheel();

    ProtectedLong GetTimer() override;
    void SetTimer(std::int64_t seconds) override;
    void IncrementSpins(const FeaturePlayedResult& result) override;

    // The configuration, the save and the card record are there, so the wheel can draw.
    static bool ServicesReady();
    bool initialized() const { return initialized_; }

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    FrameRoutine InitWhenReady();
    void StartInit();

    bool started_ = false;
    bool initialized_ = false;
    RoutineId init_;
};

}  // namespace pw
