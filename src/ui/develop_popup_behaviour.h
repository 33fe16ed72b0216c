#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A developer's notice with one ok button; opened by whoever builds one, not by the factory.
class DevelopPopupBehaviour : public BasePopup {
  public:
    ComponentRef<Label> description;
    ComponentRef<Button> okAction;

  protected:
    void CleanUp() override;
};

// The template: backdrop, panel, description and ok button; covers the scratch area.
DevelopPopupBehaviour& BuildDevelopPopup(HostObject& parent);

}  // namespace pw
