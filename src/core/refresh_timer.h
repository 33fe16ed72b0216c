#pragma once

#include <functional>
#include <string>

#include "host/date_time.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// A countdown text: "{0}" in the format becomes the time left, refreshed each second; in the
// last ten seconds the text pulses.
class RefreshTimer : public Component {
  public:
    ComponentRef<Label> textElement;
    std::function<void()> onFinishedAction;

    // Replaces a running countdown of this widget.
    void SetTimer(std::string format, DateTime expireDate, std::function<void()> onFinished,
                  std::string defaultText);
    bool running() const;
    // Ends a running countdown without its finish action; the text stays as it is.
    void Stop();

  protected:
    void Awake() override;

  private:
    FrameRoutine Countdown(std::string format, DateTime expireDate, std::string defaultText);
    RoutineId countdown_;
};

}  // namespace pw
