#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A question with yes and no buttons; both ignore taps until the popup has appeared.
class GenericPopupBehavior : public BasePopup {
  public:
    ComponentRef<Label> description;
    ComponentRef<Button> yesAction;
    ComponentRef<Button> noAction;
    ComponentRef<Label> yesText;  // the yes button's caption

  protected:
    void OnEnable() override;
    void CleanUp() override;
};

// The template: backdrop, panel, description, yes, no and close buttons; covers the scratch
// area.
GenericPopupBehavior& BuildGenericPopup(HostObject& parent);

}  // namespace pw
