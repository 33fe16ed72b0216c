#pragma once

#include <functional>

#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// Holds the player on the startup scene, with a filling progress bar, until every service the
// main menu needs is ready; then opens the main menu.
class SplashScreen : public Component {
  public:
    static constexpr float step = 1.0f / 7.0f;
    static constexpr double stepTime = 0.3;
    static constexpr double animStep = 0.24;

    ComponentRef<Image> fillProgress;
    // Told the moment the main menu is pushed.
    std::function<void()> onMainMenu;

    float progress() const { return progress_; }
    bool finished() const { return finished_; }

  protected:
    void Start() override;

  private:
    FrameRoutine Sequence();
    FrameRoutine Advance();
    FrameRoutine FillTo(float target, double duration);

    float progress_ = 0;
    bool finished_ = false;
};

// The splash object with its progress bar, at the top of the startup scene.
SplashScreen& BuildSplashScreen(FrameLoop& loop);

}  // namespace pw
