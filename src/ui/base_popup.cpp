/*
 * Runs each showing of a popup as frame routines: Initialize starts the entrance and a backdrop
 * setup that waits for the end of the frame, and DisableObject drops the button handlers and
 * starts the exit. The exit's end switches the object off and, unless it is kept for reuse,
 * destroys it. Subclass hooks, the popup factory and the scratch-area callback are told along the
 * way. Routine ids held in slots let a new tween or showing stop the one it replaces, and
 * showings_ marks which opening a handler belongs to.
 */
#include "ui/base_popup.h"

#include <utility>

#include "core/global_callbacks.h"
#include "host/frame_loop.h"
#include "host/tween.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/sound_manager.h"

namespace pw {

void BasePopup::Initialize(Canvas* canvas, PopupAction dismissAction, bool onlyHide) {
    hideOnClose = onlyHide;
    activeCanvas = canvas;
    // Opened again while still hiding: the new showing wins, or the end of the old hide would
    // switch the popup off under the player.
    StopRoutine(hide_);
    hide_ = {};
    // Opened again while still open: the handlers this showing binds replace the ones the
    // last showing bound on the same buttons, and a backdrop still waiting to bind the last
    // showing's handlers binds this one's instead.
    ++showings_;
    StopRoutine(backdrop_);
    backdrop_ = StartRoutine(Backdrop(dismissAction));
    // Runs at once up to its first wait, so the starting pose is set when this returns. Without a
    // close button there is no wait, and the factory below hears of the popup after
    // OnAfterShowCompleted.
    StartRoutine(Show());
    if (Button* close = closeButton.get()) {
        // Bound ahead of the closing handler, because that one strips this button's listeners.
        if (dismissAction) {
            BindForShowing(*close, dismissAction);
        }
        BindForShowing(*close, [self = ComponentRef<BasePopup>(this)] {
            if (BasePopup* popup = self.get()) {
                popup->DisableObject();
            }
        });
    }
    if (SoundManager* sound = SoundManager::instance()) {
        sound->StopScratchingSound();
    }
    if (listedAsPopup_) {
        if (PopupFactory* factory = PopupFactory::instance()) {
            factory->OnPopupOpened(*this);
        }
    }
}

void BasePopup::DisableObject() {
    OnBeforeHideStarted();
    if (Button* close = closeButton.get()) {
        close->onClick.RemoveAllListeners();
    }
    if (Button* backdrop = overlay.get()) {
        backdrop->onClick.RemoveAllListeners();
    }
    CleanUp();
    ReleaseShowingBindings();
    // Closed within its opening frame, the popup would otherwise still bind handlers to the
    // backdrop stripped above.
    StopRoutine(backdrop_);
    backdrop_ = {};
    hide_ = StartRoutine(Hide());
}

void BasePopup::DelayEnableButton(Button& button) {
    button.interactable = false;
    // With the default times the button unlocks after 0.3 + 0.5 = 0.8 seconds.
    StartRoutine(EnableLater(ComponentRef<Button>(&button), showAnimationTime + delayButtonTime));
}

void BasePopup::BindForShowing(Button& button, std::function<void()> handler) {
    // Only bindings of other showings go. In showing 2 the handlers from showing 1 are removed by
    // id, while a dismiss action and a closing handler bound in the same showing both stay.
    // Listeners added without this method are left alone.
    std::erase_if(showingBindings_, [&](const ShowingBinding& earlier) {
        if (earlier.button.address() != &button || earlier.showing == showings_) {
            return false;
        }
        button.onClick.RemoveListener(earlier.id);
        return true;
    });
    showingBindings_.push_back(
        {ComponentRef<Button>(&button), button.onClick.AddListener(std::move(handler)), showings_});
}

void BasePopup::ReleaseShowingBindings() {
    for (const ShowingBinding& binding : showingBindings_) {
        if (Button* button = binding.button.get()) {
            button->onClick.RemoveListener(binding.id);
        }
    }
    showingBindings_.clear();
}

bool BasePopup::hiding() const {
    return loop().IsRoutineRunning(hide_);
}

FrameRoutine BasePopup::EnableLater(ComponentRef<Button> button, float seconds) {
    co_await Seconds{seconds};
    if (Button* b = button.get()) {
        b->interactable = true;
    }
}

FrameRoutine BasePopup::Backdrop(PopupAction dismissAction) {
    co_await EndOfFrame{};
    Button* backdrop = overlay.get();
    if (backdrop == nullptr) {
        co_return;
    }
    if (overlayDismissesPopUp) {
        if (dismissAction) {
            BindForShowing(*backdrop, dismissAction);
        }
        BindForShowing(*backdrop, [self = ComponentRef<BasePopup>(this)] {
            if (BasePopup* popup = self.get()) {
                popup->DisableObject();
            }
        });
    }
    // Overhangs every edge of the screen.
    const Vec2 screen = loop().screenSize();
    const Canvas* canvas = activeCanvas.get();
    // Size is in canvas units: a 1080 pixel wide screen at scale 2 gives 540 * 1.1 = 594.
    const float scale = canvas != nullptr ? canvas->scaleFactor() : loop().canvasScaleFactor();
    backdrop->gameObject().rect().sizeDelta = {screen.x / scale * 1.1f, screen.y / scale * 1.1f};
}

FrameRoutine BasePopup::Show() {
    if (coversScratchArea) {
        GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
    }
    OnBeforeShowStarted();
    if (Button* close = closeButton.get()) {
        close->gameObject().rect().localScale = {0, 0, 0};
    }
    const EasingCurve curve = AnimationCurveHolder::GetCurve(showCurve);
    // The backdrop fades in during the first half and the close button grows during the second:
    // with the default 0.3 seconds, 0 to 0.15 and then 0.15 to 0.3. The panel takes the whole
    // time.
    const float half = showAnimationTime / 2;
    if (Button* backdrop = overlay.get()) {
        ReplaceTween(overlayTween_,
                     Tween::Fade(backdrop->gameObject().weak_from_this(), 0, OverlayAlpha(), half));
    }
    AnimatePanel(curve, showAnimationTime, 0, 1);
    if (closeButton) {
        co_await Seconds{half};
        // Looked up again, since the button may have gone during the wait.
        if (Button* close = closeButton.get()) {
            ReplaceTween(closeTween_, Tween::Scale(close->gameObject().weak_from_this(), {0, 0, 0},
                                                   {1, 1, 1}, half, curve));
        }
    }
    OnAfterShowCompleted();
}

FrameRoutine BasePopup::Hide() {
    const EasingCurve curve = AnimationCurveHolder::GetCurve(CurveTemplates::PopupRelease);
    if (Button* backdrop = overlay.get()) {
        ReplaceTween(overlayTween_, Tween::Fade(backdrop->gameObject().weak_from_this(),
                                                OverlayAlpha(), 0, hideAnimationTime));
    }
    if (Button* close = closeButton.get()) {
        ReplaceTween(closeTween_, Tween::Scale(close->gameObject().weak_from_this(), {1, 1, 1},
                                               {0, 0, 0}, hideAnimationTime));
    }
    AnimatePanel(curve, hideAnimationTime, 1, 0);
    // Lasts as long as the tweens above, so the object is switched off only once they have had
    // their time.
    co_await Seconds{hideAnimationTime};

    OnAfterHideCompleted();
    if (listedAsPopup_) {
        if (PopupFactory* factory = PopupFactory::instance()) {
            factory->OnPopupClosed(*this);
        }
    }
    if (coversScratchArea) {
        GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(false);
    }
    hide_ = {};
    gameObject().SetActive(false);
    // Read at the end of the hide, so the value in force now decides, not the one at the time of
    // closing.
    if (!hideOnClose) {
        gameObject().Destroy();
    }
}

void BasePopup::AnimatePanel(EasingCurve curve, float duration, float start, float finish) {
    auto panel = mainPanel.lock();
    if (!panel) {
        return;
    }
    // Show passes 0 to 1 and Hide 1 to 0. The one-sided types pin the other axis at 1 and move the
    // pivot to the edge that stays put, so LeftRight grows from x = 0 at full height.
    Vec3 from{start, start, 1}, to{finish, finish, 1};
    auto& pivot = panel->rect().pivot;
    switch (animationType) {
        case AnimationType::Symmetrical:
            break;
        case AnimationType::LeftRight:
        case AnimationType::RightLeft:
            pivot.x = animationType == AnimationType::LeftRight ? 0.0f : 1.0f;
            from.y = to.y = 1;
            break;
        case AnimationType::BottomTop:
        case AnimationType::TopBottom:
            pivot.y = animationType == AnimationType::BottomTop ? 0.0f : 1.0f;
            from.x = to.x = 1;
            break;
    }
    ReplaceTween(panelTween_, Tween::Scale(panel, from, to, duration, curve));
}

void BasePopup::ReplaceTween(RoutineId& slot, FrameRoutine tween) {
    // Two tweens left running on one property would both write it every frame.
    StopRoutine(slot);
    slot = StartRoutine(std::move(tween));
}

// Show calls this before its first fade starts, and the value is then kept. Read later, a reopened
// popup could take the 0 left by a finished hide as its dimming. Without an image the result stays
// 1.
float BasePopup::OverlayAlpha() {
    // The designed dimming, read before any fade has touched it.
    if (!overlayAlphaKnown_) {
        if (Button* backdrop = overlay.get()) {
            if (auto* image = backdrop->GetComponent<Image>()) {
                overlayAlpha_ = image->color.a;
            }
            overlayAlphaKnown_ = true;
        }
    }
    return overlayAlpha_;
}

}  // namespace pw
