#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/widgets.h"

namespace pw {

// One step of the bonus meter.
struct ProgressPosition {
    ComponentRef<Label> percentText;
    std::weak_ptr<HostObject> explosion;
    float fillPercent = 0;
};

// A purely visual booster: each rewarded ad watched moves the meter one step up. It credits
// nothing and starts from the bottom on every run.
class PrizeProgress : public Component {
  public:
    static constexpr int kSteps = 3;

    std::vector<ProgressPosition> positions;
    ComponentRef<Button> watchButton;
    ComponentRef<Label> buttonText;
    ComponentRef<Label> timer;
    std::int32_t currentIndex = 0;

    // Button handler.
    void WatchAd();
    void StepUp();

  protected:
    void Start() override;

  private:
    FrameRoutine StartWhenReady();
    void ResetMeter();
    void ShowWatchText();
    void SetButton(bool enabled);
};

}  // namespace pw
