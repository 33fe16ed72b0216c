#pragma once

#include "ui/victory_popup_behaviour.h"

namespace pw {

// The victory popup of an offerwall payout.
class VictoryPopupAdjoeBehaviour : public VictoryPopupBehaviour {
  public:
    ComponentRef<Button> redeemAction;

    // Button handler: closes the popup.
    void Redeem();
};

// The pre-placed Adjoe popup: ok and redeem buttons.
VictoryPopupAdjoeBehaviour& BuildVictoryPopupAdjoe(HostObject& parent);

}  // namespace pw
