#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "economy/currency_value.h"
#include "host/headless/headless_host.h"
#include "host/host_object.h"
#include "host/routine.h"

namespace pw::app {

// The header's values as its displays read them, rich-text tags removed.
nlohmann::ordered_json ReadHeader(HostObject& canvas);

// Prints a `header` line whenever what the header shows has changed, once the displays have
// finished counting (they count for half a second).
class HeaderReporter : public Component {
  public:
    // Prints the header as it stands now, if it changed.
    void Report();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Changed();
    void ChangedValue(CurrencyValue) { Changed(); }
    FrameRoutine ReportLater();

    nlohmann::ordered_json last_;
    RoutineId pending_;
};

// Pauses the game for `seconds` of virtual time and prints what the phone's notification
// service holds at the end of the pause; then the game comes back.
void PauseAndReport(HeadlessHost& host, double seconds);

}  // namespace pw::app
