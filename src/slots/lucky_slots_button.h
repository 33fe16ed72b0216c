#pragma once

#include <memory>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"

namespace pw {

// The slots' entry button on the main screen: hidden until the player has made a first
// payout, unless it shows from the start or a blocking object is up.
class LuckySlotsButton : public Component {
  public:
    bool enabledFromStart = false;
    std::vector<std::weak_ptr<HostObject>> blockingObjects;

  protected:
    void OnEnable() override;

  private:
    FrameRoutine HideUnlessPaidOut();
};

}  // namespace pw
