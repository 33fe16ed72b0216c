/*
 * Computes the easing shapes that need more than a one-line polynomial. EasingCurve::Evaluate
 * clamps the input before calling through its pointer; direct callers get no clamping.
 */
#include "host/easing.h"

#include <cmath>
#include <numbers>

namespace pw {

float EasingCurve::BackOut(float t) {
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    const float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

float EasingCurve::SoftBackOut(float t) {
    constexpr float c1 = 0.9f, c3 = c1 + 1;
    const float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

float EasingCurve::ElasticOut(float t) {
    // Pins the end exactly: at t = 1 the formula would give 1 + 0.5 / 1024, about 1.0005.
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0.0f : 1.0f;
    }
    constexpr float c4 = 2 * std::numbers::pi_v<float> / 3;
    return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
}

float EasingCurve::Pulse(float t) {
    return std::sin(std::numbers::pi_v<float> * t);
}

float EasingCurve::BackIn(float t) {
    constexpr float c1 = 1.2f, c3 = c1 + 1;
    return c3 * t * t * t - c1 * t * t;
}

}  // namespace pw
