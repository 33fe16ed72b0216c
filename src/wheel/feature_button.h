#pragma once

#include <string>

#include "core/global_callbacks.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// A button of the bottom bar: opens its feature's screen and shows itself highlighted while
// that screen is the open one. Clicks are refused while a wheel spins or auto-spin runs.
class FeatureButton : public Component {
  public:
    ScreenEnum index = ScreenEnum::Invalid;
    ComponentRef<Label> name;
    ComponentRef<Image> background;
    std::string bgSpriteRegular = "feature_button";
    std::string bgSpriteHighlight = "feature_button_highlight";
    ComponentRef<Image> icon;
    Color iconColorRegular{0.6f, 0.6f, 0.6f, 1};
    Color iconColorHighlight{1, 1, 1, 1};
    // The background's size and position in each look.
    RectTransform bgRtRegular;
    RectTransform bgRtHighlight;
    ComponentRef<Button> button;

    // The same as a click.
    void GoToFeature();
    bool highlighted() const { return highlighted_; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnScreenOpened(ScreenEnum newIndex);
    void Highlight(bool on);

    Listeners::Id click_ = 0;
    bool highlighted_ = false;
    bool registered_ = false;
};

}  // namespace pw
