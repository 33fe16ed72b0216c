/*
 * Keeps a button's look in step with the screen-opened notifications. A click opens the screen
 * through the window factory and then announces it, and the button takes its highlight from that
 * announcement, just as it does when another source opens a screen. Start joins the notifications
 * and OnDestroy leaves them.
 */
#include "wheel/feature_button.h"

#include "ui/window_factory.h"
#include "wheel/spinning_wheel.h"

namespace pw {

void FeatureButton::Start() {
    if (Button* b = button.get()) {
        click_ = b->onClick.AddListener([this] { GoToFeature(); });
    }
    if (Label* label = name.get()) {
        label->text = GetFeatureLabel(index);
    }
    GlobalCallbacks::ScreenOpenedDlg.Register(this, &FeatureButton::OnScreenOpened);
    registered_ = true;
    Highlight(false);
    // Has to come after the registration and Highlight(false): the Cards button hears its own
    // announcement and so ends Start highlighted.
    if (index == ScreenEnum::Cards) {
        GlobalCallbacks::ScreenOpenedDlg.NotifyAction(ScreenEnum::Cards);
    }
}

void FeatureButton::OnDestroy() {
    // Without a Start there is no registration to take back.
    if (registered_) {
        GlobalCallbacks::ScreenOpenedDlg.Unregister(this, &FeatureButton::OnScreenOpened);
        registered_ = false;
    }
    if (Button* b = button.get()) {
        b->onClick.RemoveListener(click_);
    }
}

void FeatureButton::GoToFeature() {
    if (SpinningWheel::isWheelSpinning || SpinningWheel::IsAutoSpin()) {
        return;
    }
    if (WindowFactory* windows = WindowFactory::instance()) {
        windows->OpenFeature(index);
    }
    // The result of OpenFeature is not looked at, so the highlight moves even when no window
    // opens.
    GlobalCallbacks::ScreenOpenedDlg.NotifyAction(index);
}

void FeatureButton::OnScreenOpened(ScreenEnum newIndex) {
    Highlight(newIndex == index);
}

void FeatureButton::Highlight(bool on) {
    highlighted_ = on;
    const Color& tint = on ? iconColorHighlight : iconColorRegular;
    if (Image* bg = background.get()) {
        bg->sprite = on ? bgSpriteHighlight : bgSpriteRegular;
        const RectTransform& look = on ? bgRtHighlight : bgRtRegular;
        RectTransform& rt = bg->gameObject().rect();
        rt.anchoredPosition = look.anchoredPosition;
        rt.sizeDelta = look.sizeDelta;
    }
    if (Image* i = icon.get()) {
        i->color = tint;
    }
    // The label takes the icon's colour in either look.
    if (Label* label = name.get()) {
        label->color = tint;
    }
}

}  // namespace pw
