/*
 * Animates host objects with coroutines that wait a frame between steps. Run holds the timing: it
 * adds up frame time on the chosen clock, eases the elapsed share and passes it to a callback.
 * Fade, Scale and the like only build a callback that interpolates between captured end values and
 * give it to Run. Targets are held weakly, so a waiting routine does not keep its object alive.
 */
#include "host/tween.h"

#include "host/frame_loop.h"
#include "host/widgets.h"

namespace pw::Tween {
namespace {
// t is not clamped, so a curve value outside 0 to 1 goes past the ends: from 0 to 10 at 1.2 gives
// 12.
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
}  // namespace

FrameRoutine Run(std::weak_ptr<HostObject> target, float duration, EasingCurve curve, Clock clock,
                 std::function<void(HostObject&, float)> apply) {
    float elapsed = 0;
    // With a duration of 1 and frames of 0.25, the shares 0, 0.25, 0.5 and 0.75 are applied here
    // and 1 after the loop. A duration of 0 or less goes straight to that last step, so the
    // division never sees a zero.
    while (elapsed < duration) {
        auto t = target.lock();
        if (!t || t->destroyed()) {
            co_return;
        }
        apply(*t, curve.Evaluate(elapsed / duration));
        // Drop the strong reference before suspending, or the routine would hold the object
        // through the wait.
        t.reset();
        co_await NextFrame{};
        auto& loop = FrameLoop::Current();
        const double dt = clock == Clock::Game ? loop.deltaTime() : loop.unscaledDeltaTime();
        elapsed += static_cast<float>(dt);
    }
    if (auto t = target.lock(); t && !t->destroyed()) {
        apply(*t, curve.Evaluate(1));
    }
}

void SetAlpha(HostObject& target, float alpha) {
    for (auto* image : target.GetComponentsInChildren<Image>(true)) {
        image->color.a = alpha;
    }
    for (auto* label : target.GetComponentsInChildren<Label>(true)) {
        label->color.a = alpha;
    }
}

FrameRoutine Fade(std::weak_ptr<HostObject> target, float from, float to, float duration,
                  EasingCurve curve, Clock clock) {
    return Run(std::move(target), duration, curve, clock,
               [from, to](HostObject& o, float t) { SetAlpha(o, Lerp(from, to, t)); });
}

FrameRoutine Scale(std::weak_ptr<HostObject> target, Vec3 from, Vec3 to, float duration,
                   EasingCurve curve, Clock clock) {
    return Run(std::move(target), duration, curve, clock, [from, to](HostObject& o, float t) {
        o.rect().localScale = {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t), Lerp(from.z, to.z, t)};
    });
}

FrameRoutine Move(std::weak_ptr<HostObject> target, Vec2 from, Vec2 to, float duration,
                  EasingCurve curve, Clock clock) {
    return Run(std::move(target), duration, curve, clock, [from, to](HostObject& o, float t) {
        o.rect().anchoredPosition = {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t)};
    });
}

FrameRoutine MoveOnto(std::weak_ptr<HostObject> target, std::weak_ptr<HostObject> destination,
                      float duration, EasingCurve curve, Clock clock) {
    auto object = target.lock();
    auto to = destination.lock();
    if (!object || !to) {
        return Run({}, 0, curve, clock, [](HostObject&, float) {});
    }
    // Both positions are read once here, so a destination that moves later is not followed.
    return Move(std::move(target), object->rect().anchoredPosition, to->rect().anchoredPosition,
                duration, curve, clock);
}

FrameRoutine Rotate(std::weak_ptr<HostObject> target, float fromDegrees, float toDegrees,
                    float duration, EasingCurve curve, Clock clock) {
    return Run(std::move(target), duration, curve, clock,
               [fromDegrees, toDegrees](HostObject& o, float t) {
                   // Plain interpolation, not the shorter way round: 350 to 10 passes 180 halfway.
                   o.rect().rotationZ = Lerp(fromDegrees, toDegrees, t);
               });
}

FrameRoutine Tint(std::weak_ptr<HostObject> target, Color from, Color to, float duration,
                  EasingCurve curve, Clock clock) {
    return Run(std::move(target), duration, curve, clock, [from, to](HostObject& o, float t) {
        // Without an image the routine still runs its full time but changes nothing.
        if (auto* image = o.GetComponent<Image>()) {
            image->color = {Lerp(from.r, to.r, t), Lerp(from.g, to.g, t), Lerp(from.b, to.b, t),
                            Lerp(from.a, to.a, t)};
        }
    });
}

FrameRoutine Fill(std::weak_ptr<HostObject> target, float from, float to, float duration,
                  EasingCurve curve, Clock clock) {
    return Run(std::move(target), duration, curve, clock, [from, to](HostObject& o, float t) {
        if (auto* image = o.GetComponent<Image>()) {
            image->SetFillAmount(Lerp(from, to, t));
        }
    });
}

}  // namespace pw::Tween
