#pragma once

#include "host/widgets.h"
#include "ui/base_popup.h"
#include "ui/generic_popup_behavior.h"

namespace pw {

// A confirmation before a video: a yes/no question.
class PreVideoPopupBehaviour : public GenericPopupBehavior {};

// A stand-in for an ad where the SDK is absent: finish (earns the reward) or close early.
class AdPlaceholderBehaviour : public BasePopup {
  public:
    ComponentRef<Label> description;
    ComponentRef<Button> finish;
    ComponentRef<Button> closeEarly;

  protected:
    void CleanUp() override;
};

// The offer of a video when the dollars do not reach.
class NotEnoughDollarsPopupBehavior : public BasePopup {
  public:
    ComponentRef<Label> description;
    ComponentRef<Button> adAction;

    void Initialize(Canvas* canvas, PopupAction dismissAction, bool onlyHide) override;

  protected:
    void OnEnable() override;
    void CleanUp() override;
};

PreVideoPopupBehaviour& BuildPreVideoPopup(HostObject& parent);
AdPlaceholderBehaviour& BuildAdPlaceholder(HostObject& parent);
NotEnoughDollarsPopupBehavior& BuildNotEnoughDollarsPopup(HostObject& parent);

}  // namespace pw
