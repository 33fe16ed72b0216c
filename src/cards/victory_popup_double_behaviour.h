#pragma once

#include "ui/victory_popup_behaviour.h"

namespace pw {

// A victory popup that offers to double the win for watching a rewarded ad.
class VictoryPopupDoubleBehaviour : public VictoryPopupBehaviour {
  public:
    static inline const std::string kPlacement = "double_reward";

    ComponentRef<Button> doubleAction;

    // Button handler.
    void DoubleIt();

  protected:
    void OnEnable() override;
};

// The pre-placed popup of `type` with an ok and a double button.
VictoryPopupDoubleBehaviour& BuildVictoryPopupDouble(HostObject& parent, VictoryType type);

}  // namespace pw
