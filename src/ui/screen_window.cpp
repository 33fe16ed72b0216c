/*
 * Adapts the popup's show and hide steps to full-screen windows. Showing uses the base panel
 * animation, while hiding moves the whole object in the direction animationType names. That move
 * has its own tween, which must be stopped before the window is placed again. The scratching sound
 * is held back from before the show until the hide has completed.
 */
#include "ui/screen_window.h"

#include "host/tween.h"
#include "ui/sound_manager.h"

namespace pw {

void ScreenWindow::Initialize(Canvas* canvas, PopupAction dismissAction, bool onlyHide) {
    (void)onlyHide;
    // Shown again while sliding out: it stays where it was placed.
    StopSlide();
    // The caller's onlyHide is replaced by true, so the window outlives its hide and can be shown
    // again.
    BasePopup::Initialize(canvas, std::move(dismissAction), true);
}

void ScreenWindow::StopSlide() {
    StopRoutine(moveTween_);
    moveTween_ = {};
}

void ScreenWindow::OnEnable() {
    for (const auto& weak : objectsToDisable) {
        if (auto o = weak.lock()) {
            o->SetActive(false);
        }
    }
}

void ScreenWindow::OnBeforeShowStarted() {
    // The scratch cards are under this page now.
    if (SoundManager* sound = SoundManager::instance()) {
        sound->NoLongerScratchingSound();
    }
}

void ScreenWindow::OnAfterHideCompleted() {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->CanStartScratchingSound();
    }
}

void ScreenWindow::AnimatePanel(EasingCurve curve, float duration, float start, float finish) {
    // A start of zero is the panel growing into view; other starts belong to a hide, which slides
    // unless the type is Symmetrical.
    if (start == 0 || animationType == AnimationType::Symmetrical) {
        BasePopup::AnimatePanel(curve, duration, start, finish);
        return;
    }
    const HostObject* parent = gameObject().parent();
    // Without a parent the size is zero, so the tween ends where it began.
    const Vec2 parentSize = parent != nullptr ? parent->rect().sizeDelta : Vec2{};
    const Vec2 from = gameObject().rect().anchoredPosition;
    Vec2 to = from;
    switch (animationType) {
        // With a parent of 1080 by 1920 and a window at 0, LeftRight ends at x 540 and BottomTop
        // at y -960.
        case AnimationType::LeftRight:
            to.x += parentSize.x / 2;
            break;
        case AnimationType::RightLeft:
            to.x -= parentSize.x / 2;
            break;
        case AnimationType::BottomTop:
            to.y -= parentSize.y / 2;
            break;
        case AnimationType::TopBottom:
            to.y += parentSize.y / 2;
            break;
        case AnimationType::Symmetrical:
            break;
    }
    ReplaceTween(moveTween_, Tween::Move(gameObject().weak_from_this(), from, to, duration, curve));
}

}  // namespace pw
