#pragma once

#include <memory>
#include <vector>

#include "core/global_callbacks.h"
#include "ui/base_popup.h"

namespace pw {

// A full-screen feature page; the window factory shows one at a time. Always hidden rather
// than destroyed, and kept out of the popup list.
class ScreenWindow : public BasePopup {
  public:
    ScreenEnum index = ScreenEnum::Invalid;
    std::vector<std::weak_ptr<HostObject>> objectsToDisable;  // switched off whenever it enables

    ScreenWindow() { listedAsPopup_ = false; }

    void Initialize(Canvas* canvas, PopupAction dismissAction, bool onlyHide) override;
    // Ends a slide-out still under way, so the window stays where it is placed next.
    void StopSlide();

  protected:
    void OnEnable() override;
    void OnBeforeShowStarted() override;
    void OnAfterHideCompleted() override;
    // Shows by scaling the panel like a popup; hides by sliding the whole window away by half
    // its parent's size (or scaling, for Symmetrical).
    void AnimatePanel(EasingCurve curve, float duration, float start, float finish) override;
    void CleanUp() override {}  // a window binds no listeners of its own

  private:
    RoutineId moveTween_;
};

}  // namespace pw
