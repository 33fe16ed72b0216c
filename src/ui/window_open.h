#pragma once

#include "core/global_callbacks.h"
#include "ui/base_popup.h"

namespace pw {

// A button that switches to a feature window and may close the popup it sits on. It binds
// itself to the button on its object.
class WindowOpen : public Component {
  public:
    ScreenEnum screen = ScreenEnum::Invalid;
    ComponentRef<BasePopup> popupToClose;

    void OpenScreen();

  protected:
    void Awake() override;
};

}  // namespace pw
