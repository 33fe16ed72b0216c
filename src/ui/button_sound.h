#pragma once

#include "host/host_object.h"
#include "host/widgets.h"
#include "ui/sound_type.h"

namespace pw {

// Gives the button on its object (or under it) a click sound while enabled. The button must be
// in place when this component is enabled.
class ButtonSound : public Component {
  public:
    SoundType soundType = SoundType::PositiveClick;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void PlayClickSound();

    ComponentRef<Button> button_;
    Listeners::Id listener_ = 0;
};

}  // namespace pw
