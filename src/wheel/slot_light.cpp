/*
 * Blinks a light by switching its image between two colours, and fades the alpha out on stopping.
 * Blink and fade are separate routines on the same image, so starting either one stops the other
 * first.
 */
#include "wheel/slot_light.h"

#include "host/tween.h"
#include "host/widgets.h"

namespace pw {

Image* SlotLight::picture() const {
    return GetComponent<Image>();
}

bool SlotLight::isBlinking() const {
    return blink_.Valid() && loop().IsRoutineRunning(blink_);
}

void SlotLight::StartAnimate() {
    StopRoutine(blink_);
    StopRoutine(fade_);
    if (!isActiveAndEnabled()) {
        return;
    }
    blink_ = StartRoutine(Blink(delay, firstTurn));
}

void SlotLight::StopAnimate() {
    StopRoutine(blink_);
    blink_ = {};
    StopRoutine(fade_);
    Image* image = picture();
    if (image == nullptr || !isActiveAndEnabled()) {
        return;
    }
    // Taken before the fade starts, so a light stopped in its dark half stays dark instead of
    // flashing up.
    const float from = image->color.a;
    fade_ = StartRoutine(Tween::Run(gameObject().weak_from_this(), fadeOutSeconds, EasingCurve{},
                                    Tween::Clock::Game, [from](HostObject& o, float t) {
                                        if (auto* img = o.GetComponent<Image>()) {
                                            img->color.a = from + (0 - from) * t;
                                        }
                                    }));
}

void SlotLight::OnDisable() {
    // The routines end with the object; a light shown again starts dark.
    blink_ = {};
    fade_ = {};
    if (Image* image = picture()) {
        image->color = unlit;
    }
}

FrameRoutine SlotLight::Blink(float delaySeconds, bool first) {
    // With the default delay of 0.25, a `firstTurn` light is lit from 0 to 0.25 s and its
    // neighbour from 0.25 to 0.5 s.
    if (!first) {
        co_await Seconds{delaySeconds};
    }
    bool on = true;
    for (;;) {
        if (Image* image = picture()) {
            image->color = on ? lit : unlit;
        }
        co_await Seconds{delaySeconds};
        on = !on;
    }
}

}  // namespace pw
