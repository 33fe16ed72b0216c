#pragma once

#include "host/widgets.h"
#include "wheel/feature_button.h"

namespace pw {

// Acts as a tap on a feature button of the bar, for an element elsewhere that leads there.
class SimulateButtonClick : public Component {
  public:
    ComponentRef<FeatureButton> featureButton;

    void ClickButton() {
        if (FeatureButton* button = featureButton.get()) {
            button->GoToFeature();
        }
    }
};

}  // namespace pw
