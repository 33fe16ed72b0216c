#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A message without buttons that holds the player until the code that opened it closes it.
class BlockingPopupBehaviour : public BasePopup {
  public:
    ComponentRef<Label> description;

    void Close() { DisableObject(); }

  protected:
    void CleanUp() override {}  // no buttons of its own
};

// The template: backdrop, panel and description; covers the scratch area.
BlockingPopupBehaviour& BuildBlockingPopup(HostObject& parent);

}  // namespace pw
