#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A yes/no question about unlocking the last row of prize places.
class UnlockLastRowPopup : public BasePopup {
  public:
    ComponentRef<Button> yesAction;
    ComponentRef<Button> noAction;

  protected:
    void OnEnable() override;
    void CleanUp() override;
};

}  // namespace pw
