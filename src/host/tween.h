#pragma once

#include <functional>
#include <memory>

#include "host/easing.h"
#include "host/host_object.h"
#include "host/routine.h"

namespace pw {

// Timed animation routines on host objects. Start them on a component that owns the motion:
// `StartRoutine(Tween::Scale(panel.weak_from_this(), {0,0,1}, {1,1,1}, 0.3f, curve))`.
// A target destroyed mid-way ends the routine quietly; the last value is always applied.
namespace Tween {

enum class Clock { Game, Unscaled };

// Calls `apply(target, eased share)` every frame for `duration` seconds, then with 1.
FrameRoutine Run(std::weak_ptr<HostObject> target, float duration, EasingCurve curve, Clock clock,
                 std::function<void(HostObject&, float)> apply);

// Alpha of every image and label on the object and its children.
FrameRoutine Fade(std::weak_ptr<HostObject> target, float from, float to, float duration,
                  EasingCurve curve = {}, Clock clock = Clock::Game);
FrameRoutine Scale(std::weak_ptr<HostObject> target, Vec3 from, Vec3 to, float duration,
                   EasingCurve curve = {}, Clock clock = Clock::Game);
FrameRoutine Move(std::weak_ptr<HostObject> target, Vec2 from, Vec2 to, float duration,
                  EasingCurve curve = {}, Clock clock = Clock::Game);
FrameRoutine Rotate(std::weak_ptr<HostObject> target, float fromDegrees, float toDegrees,
                    float duration, EasingCurve curve = {}, Clock clock = Clock::Game);
// From where the target is now to where `destination` is; nothing when either is gone.
FrameRoutine MoveOnto(std::weak_ptr<HostObject> target, std::weak_ptr<HostObject> destination,
                      float duration, EasingCurve curve = {}, Clock clock = Clock::Game);
// Colour of the object's image.
FrameRoutine Tint(std::weak_ptr<HostObject> target, Color from, Color to, float duration,
                  EasingCurve curve = {}, Clock clock = Clock::Game);
// Fill amount of the object's image.
FrameRoutine Fill(std::weak_ptr<HostObject> target, float from, float to, float duration,
                  EasingCurve curve = {}, Clock clock = Clock::Game);

void SetAlpha(HostObject& target, float alpha);

}  // namespace Tween
}  // namespace pw
