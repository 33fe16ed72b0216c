#pragma once

#include <string>
#include <vector>

#include "economy/currency_value.h"
#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// One reward cell of a wheel: its picture, the highlight shown while it sits under the
// pointer, and the rewards it shows.
class SpinCell : public Component {
  public:
    ComponentRef<Image> background;
    ComponentRef<Image> secondBack;  // the highlight
    ComponentRef<Label> rewardText;
    std::vector<CurrencyValue> rewards;
    bool isFocused = false;

    void SetSprite(const std::string& sprite);
    void SetReward(const std::vector<CurrencyValue>& list);
    const std::vector<CurrencyValue>& GetRewards() const { return rewards; }
    // Whether the cell lies within `angleError` degrees of the pointer; shows or hides the
    // highlight when that changes.
    bool CheckFocused(float angleError);
    // The cell's rotation on screen (its own and its parents'), in (-180, 180].
    float ScreenAngle() const;

    // Pops the cell in after `delay` seconds, as when the wheel is relabelled.
    void Appear(float delay);
    static constexpr float appearSeconds = 0.25f;

  protected:
    void OnDisable() override;

  private:
    FrameRoutine AppearAfter(float delay);
    void ShowHighlight(bool on);
    RoutineId appear_;
};

// An angle in degrees brought into (-180, 180].
float NormalizeDegrees(float degrees);

}  // namespace pw
