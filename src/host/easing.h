#pragma once

namespace pw {

// An easing curve over 0..1; input outside the range is clamped.
class EasingCurve {
  public:
    using Fn = float (*)(float);
    constexpr EasingCurve() = default;
    constexpr explicit EasingCurve(Fn fn) : fn_(fn) {}
    float Evaluate(float t) const {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return fn_ != nullptr ? fn_(t) : t;
    }
    bool operator==(const EasingCurve&) const = default;

    static float Linear(float t) { return t; }
    static float Constant(float) { return 1; }
    static float QuadIn(float t) { return t * t; }
    static float QuadOut(float t) { return 1 - (1 - t) * (1 - t); }
    static float CubicIn(float t) { return t * t * t; }
    static float CubicOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
    static float SmoothStep(float t) { return t * t * (3 - 2 * t); }
    static float BackOut(float t);      // overshoots by about 10 %, settles at 1
    static float SoftBackOut(float t);  // overshoots by about 4 %
    static float ElasticOut(float t);   // springs around 1 a few times
    static float Pulse(float t);        // 0 -> 1 -> 0
    static float BackIn(float t);       // pulls back a little, then leaves fast

  private:
    Fn fn_ = nullptr;
};

}  // namespace pw
