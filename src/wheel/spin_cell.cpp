/*
 * Fills a wheel cell with its picture and rewards, highlights it under the pointer, and pops it in
 * by scaling. Focus is worked out from the summed rotations of the cell and its ancestors, so
 * turning the wheel moves its cells through the pointer's range.
 */
#include "wheel/spin_cell.h"

#include <cmath>

#include "host/easing.h"
#include "host/tween.h"

namespace pw {

float NormalizeDegrees(float degrees) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270
    // becomes -90, and -180 becomes 180.
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) {
        a -= 360.0f;
    } else if (a <= -180.0f) {
        a += 360.0f;
    }
    return a;
}

void SpinCell::SetSprite(const std::string& sprite) {
    if (Image* image = background.get()) {
        image->sprite = sprite;
    }
    isFocused = false;
    ShowHighlight(false);
}

void SpinCell::SetReward(const std::vector<CurrencyValue>& list) {
    rewards = list;
    if (Label* label = rewardText.get()) {
        std::string text;
        for (const auto& amount : rewards) {
            text += CurrencyValueExtensions::GetString(amount);
            text += '\n';
        }
        label->text = std::move(text);
    }
}

float SpinCell::ScreenAngle() const {
    float angle = 0;
    for (const HostObject* o = &gameObject(); o != nullptr; o = o->parent()) {
        angle += o->rect().rotationZ;
    }
    return NormalizeDegrees(angle);
}

bool SpinCell::CheckFocused(float angleError) {
    const float a = ScreenAngle();
    const bool focused = -angleError <= a && a <= angleError;
    // The highlight object is touched only on a change, so calling this repeatedly is cheap.
    if (focused != isFocused) {
        isFocused = focused;
        ShowHighlight(focused);
    }
    return isFocused;
}

void SpinCell::ShowHighlight(bool on) {
    if (Image* highlight = secondBack.get()) {
        highlight->gameObject().SetActive(on);
    }
}

void SpinCell::Appear(float delay) {
    StopRoutine(appear_);
    appear_ = {};
    if (!isActiveAndEnabled()) {
        return;
    }
    appear_ = StartRoutine(AppearAfter(delay));
}

void SpinCell::OnDisable() {
    // A pop-in cut short must not leave the cell invisible when it is shown again.
    appear_ = {};
    gameObject().rect().localScale = {1, 1, 1};
}

FrameRoutine SpinCell::AppearAfter(float delay) {
    // Hidden before the delay, so the cell does not show at full size while it waits its turn.
    gameObject().rect().localScale = {0, 0, 1};
    co_await Seconds{delay};
    co_await Tween::Scale(gameObject().weak_from_this(), {0, 0, 1}, {1, 1, 1}, appearSeconds,
                          EasingCurve(&EasingCurve::BackOut));
}

}  // namespace pw
