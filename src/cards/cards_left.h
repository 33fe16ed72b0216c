#pragma once

#include "host/widgets.h"

namespace pw {

// The " spins left" label: the cards left in the allowance, refreshed every second.
class CardsLeft : public Component {
  public:
    ComponentRef<Label> text;

  protected:
    void OnEnable() override;

  private:
    FrameRoutine Refresh();
};

}  // namespace pw
