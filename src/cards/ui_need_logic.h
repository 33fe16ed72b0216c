#pragma once

#include "host/routine.h"
#include "host/widgets.h"

namespace pw {

// Which services a display widget waits for before it starts.
struct NeededItems {
    bool runtimeValues = true;
    bool save = false;
    bool csv = false;
    bool online = false;
    bool internet = false;
    bool tracking = false;
    bool notifications = false;
    bool ads = false;
    bool tutorial = false;
};

// The readiness gate on a UI object: done once the run-time values exist and then each service
// asked for; a widget on the object waits for it through Wait.
class UiNeedLogic : public Component {
  public:
    NeededItems items;
    bool IsDone() const { return isDone_; }

    // Waits until the gate on the caller's object is done; one frame when it has none.
    static FrameRoutine Wait(const Component& caller);

  protected:
    void OnEnable() override;
    void OnDisable() override { isDone_ = false; }

  private:
    FrameRoutine Check();
    bool isDone_ = false;
};

}  // namespace pw
