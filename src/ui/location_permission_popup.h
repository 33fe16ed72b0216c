#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// Asks for the location permission; opened by whoever builds one, not by the factory. Both
// buttons ignore taps until the popup has appeared.
class LocationPermissionPopup : public BasePopup {
  public:
    ComponentRef<Button> yesAction;
    ComponentRef<Button> noAction;

  protected:
    void OnEnable() override;
    void CleanUp() override;
};

// The template: backdrop, panel, explanation, yes and no buttons; covers the scratch area.
LocationPermissionPopup& BuildLocationPermissionPopup(HostObject& parent);

}  // namespace pw
