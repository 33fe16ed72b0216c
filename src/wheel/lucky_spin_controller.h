#pragma once

#include <cstdint>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "wheel/lucky_spin_view.h"

namespace pw {

// The stand-alone lucky spin feature. It is switched off in this game: as soon as the save is
// loaded its entry button is hidden, and nothing brings it back but ForceFeatureAvailable.
class LuckySpinController : public Component {
  public:
    float cooldownTimeInSeconds = 14400;
    std::int32_t adsNeededForActivation = 1;
    std::int32_t spinsPerActivation = 3;
    ComponentRef<LuckySpinView> lsView;
    std::weak_ptr<HostObject> luckySpinFeature;
    std::weak_ptr<HostObject> luckySpinButton;

    // Shows the view's available button.
    void ForceFeatureAvailable();

  protected:
    void OnEnable() override;

  private:
    FrameRoutine HideWhenSaveLoaded();
};

}  // namespace pw
