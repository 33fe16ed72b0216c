#pragma once

#include "core/service_singleton.h"

namespace pw {

// Makes the whole process format and parse numbers with "." as the decimal separator. The
// game's own number code never depends on the locale anyway; this covers libraries that do.
class LocalizationManager : public ServiceSingleton<LocalizationManager> {
  public:
    static void UseInvariantCulture();

  protected:
    void OnCreated() override { UseInvariantCulture(); }
};

}  // namespace pw
