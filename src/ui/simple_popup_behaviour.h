#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A message with one ok button.
class SimplePopupBehaviour : public BasePopup {
  public:
    ComponentRef<Label> description;
    ComponentRef<Button> okAction;

  protected:
    void CleanUp() override;
};

// The template: backdrop, panel, description, ok and close buttons; covers the scratch area.
SimplePopupBehaviour& BuildSimplePopup(HostObject& parent);

}  // namespace pw
