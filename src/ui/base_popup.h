#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/animation_curve_holder.h"
#include "host/easing.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

class Canvas;

// How a panel enters and leaves.
enum class AnimationType : std::int32_t {
    Symmetrical = 0,  // uniform scale about the centre
    LeftRight = 1,    // scale on X from the left edge
    RightLeft = 2,    // scale on X from the right edge
    BottomTop = 3,    // scale on Y from the bottom
    TopBottom = 4,    // scale on Y from the top
};

// A button handler handed in by a feature: no arguments, no result. Empty means none.
using PopupAction = std::function<void()>;

// A modal panel over a dimmed backdrop: animates in, waits for a button, animates out and is
// then destroyed or only hidden. Templates set the fields below before the popup is switched
// on; features open it with Initialize and close it with DisableObject.
class BasePopup : public Component {
  public:
    std::weak_ptr<HostObject> mainPanel;  // what the show and hide animations move or scale
    ComponentRef<Button> overlay;         // full-screen backdrop behind the panel
    ComponentRef<Button> closeButton;
    bool overlayDismissesPopUp = false;
    float showAnimationTime = 0.3f;
    float hideAnimationTime = 0.15f;
    float delayButtonTime = 0.5f;
    bool coversScratchArea = false;
    AnimationType animationType = AnimationType::Symmetrical;
    CurveTemplates showCurve = CurveTemplates::PopupAnimation;

    ComponentRef<Canvas> activeCanvas;
    // Closing only hides the popup, so it can be shown again; otherwise it is destroyed.
    bool hideOnClose = false;

    // Opens the popup. The dismiss action runs before the popup closes through its close
    // button (or the backdrop, where that dismisses).
    virtual void Initialize(Canvas* canvas, PopupAction dismissAction, bool onlyHide);
    // Closes the popup.
    virtual void DisableObject();
    // Locks the button until the popup has finished appearing.
    void DelayEnableButton(Button& button);
    // Adds a tap handler for this showing only: it replaces the handlers an earlier showing
    // bound on the same button, so a popup shown twice, hidden or not in between, runs one
    // handler per tap. Closing drops them.
    void BindForShowing(Button& button, std::function<void()> handler);
    // Counts the openings; a handler can tell whether the popup was opened again meanwhile.
    std::uint64_t showing() const { return showings_; }

    bool hiding() const;

  protected:
    // Each kind removes the button listeners it owns.
    virtual void CleanUp() = 0;
    virtual void AnimatePanel(EasingCurve curve, float duration, float start, float finish);
    virtual void OnBeforeShowStarted() {}
    virtual void OnAfterShowCompleted() {}
    virtual void OnBeforeHideStarted() {}
    virtual void OnAfterHideCompleted() {}

    // Starts an animation in `slot`, replacing the one still running there.
    void ReplaceTween(RoutineId& slot, FrameRoutine tween);
    // Screen windows are switched by the window factory and stay out of the popup list.
    bool listedAsPopup_ = true;

  private:
    FrameRoutine Backdrop(PopupAction dismissAction);
    FrameRoutine Show();
    FrameRoutine Hide();
    FrameRoutine EnableLater(ComponentRef<Button> button, float seconds);
    float OverlayAlpha();

    void ReleaseShowingBindings();

    struct ShowingBinding {
        ComponentRef<Button> button;
        Listeners::Id id;
        std::uint64_t showing;
    };
    std::vector<ShowingBinding> showingBindings_;
    std::uint64_t showings_ = 0;
    RoutineId panelTween_, overlayTween_, closeTween_, hide_, backdrop_;
    float overlayAlpha_ = 1;
    bool overlayAlphaKnown_ = false;
};

}  // namespace pw
