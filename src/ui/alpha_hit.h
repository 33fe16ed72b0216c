#pragma once

#include "host/host_object.h"

namespace pw {

// On a button picture: taps on its clear pixels miss the button, so a round button in a square
// rectangle takes only taps on what is drawn.
class AlphaHit : public Component {
  public:
    static constexpr float kMinimumAlpha = 0.1f;

  protected:
    void Awake() override;
};

}  // namespace pw
