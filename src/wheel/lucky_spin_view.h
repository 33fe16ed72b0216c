#pragma once

#include <memory>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "wheel/spinning_wheel.h"

namespace pw {

// The stand-alone lucky spin's screen: its entry button, the feature page, the paytable and
// the available / unavailable buttons. Its handlers only switch objects on and off.
class LuckySpinView : public Component {
  public:
    std::weak_ptr<HostObject> luckySpinFeature;  // the feature's page
    std::weak_ptr<HostObject> luckySpinButton;   // its entry button
    std::weak_ptr<HostObject> availableBtn;
    std::weak_ptr<HostObject> unavailableBtn;
    ComponentRef<Label> availableText;
    std::weak_ptr<HostObject> PaytableScreen;
    // One row per reward: child 1 shows the value, child 2 the chance.
    std::weak_ptr<HostObject> rewardsParent;
    ComponentRef<SpinningWheel> wheel;

    void GoToLuckySpin();
    void GoToMainMenu();
    void OpenPaytable();
    void ClosePaytable();
    void ToggleLuckySpinAvailable(bool isAvailable);
    void DisableVisuals();
    void EnableVisuals();

    bool paytableFilled() const { return paytableFilled_; }

  protected:
    void Start() override;
    void OnEnable() override;

  private:
    FrameRoutine FillPaytableWhenReady();
    void FillPaytable();
    void StartFill();

    bool started_ = false;
    bool paytableFilled_ = false;
    RoutineId fill_;
};

}  // namespace pw
