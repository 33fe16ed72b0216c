#pragma once

#include "host/date_time.h"
#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// Counts down to a moment and closes itself once it has passed.
class WaitTimerPopupBehavior : public BasePopup {
  public:
    ComponentRef<Label> description;
    DateTime waitUntilDt;

    // The whole seconds left, truncated toward zero: 0 from one second before the moment until
    // one second after it; negative once it is a whole second or more in the past.
    static std::int64_t SecondsLeft(DateTime waitUntil);
    static std::string WaitText(std::int64_t seconds);

  protected:
    void OnAfterShowCompleted() override;
    void CleanUp() override;

  private:
    FrameRoutine Refresh();
    RoutineId refresh_;
};

// The template: backdrop (a tap closes it), panel, description and close button; covers the
// scratch area.
WaitTimerPopupBehavior& BuildWaitTimerPopup(HostObject& parent);

}  // namespace pw
