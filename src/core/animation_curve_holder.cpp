/*
 * Maps each curve template to an easing function. GetCurve is a static switch that needs no
 * instance, while OnCreated runs it over the listed templates and stores the results in curves_,
 * which curves() exposes.
 */
#include "core/animation_curve_holder.h"

namespace pw {
namespace {
float BigOvershoot(float t) {
    // Rises past 1 by a quarter, then settles.
    constexpr float c1 = 3.0f, c3 = c1 + 1;
    const float u = t - 1;
    // With u = t - 1 this is 1 + 4u³ + 3u²: t = 0 gives 1 - 4 + 3 = 0, t = 0.5 gives the peak 1 -
    // 0.5 + 0.75 = 1.25, and t = 1 gives 1.
    return 1 + c3 * u * u * u + c1 * u * u;
}
}  // namespace

EasingCurve AnimationCurveHolder::GetCurve(CurveTemplates curve) {
    switch (curve) {
        case CurveTemplates::BasicConstant:
            return EasingCurve(&EasingCurve::Constant);
        case CurveTemplates::BasicConvex:
            return EasingCurve(&EasingCurve::QuadOut);
        case CurveTemplates::BasicConcave:
            return EasingCurve(&EasingCurve::QuadIn);
        case CurveTemplates::BasicJello:
            return EasingCurve(&EasingCurve::ElasticOut);
        case CurveTemplates::BasicBAM:
            return EasingCurve(&BigOvershoot);
        case CurveTemplates::BasicSmallerBAM:
            return EasingCurve(&EasingCurve::BackOut);
        case CurveTemplates::BasicBamNoJiggle:
            return EasingCurve(&EasingCurve::CubicOut);
        case CurveTemplates::BasicPulse:
            return EasingCurve(&EasingCurve::Pulse);
        case CurveTemplates::PopupAnimation:
            return EasingCurve(&EasingCurve::BackOut);
        case CurveTemplates::SlightBounce:
            return EasingCurve(&EasingCurve::SoftBackOut);
        case CurveTemplates::PopupRelease:
            return EasingCurve(&EasingCurve::BackIn);
    }
    return EasingCurve(&EasingCurve::Linear);
}

void AnimationCurveHolder::OnCreated() {
    // The list is written by hand, so a new template needs an entry here as well as a case in
    // GetCurve, or curves_ will lack it.
    for (auto c :
         {CurveTemplates::BasicConstant, CurveTemplates::BasicConvex, CurveTemplates::BasicConcave,
          CurveTemplates::BasicJello, CurveTemplates::BasicBAM, CurveTemplates::BasicSmallerBAM,
          CurveTemplates::BasicBamNoJiggle, CurveTemplates::BasicPulse,
          CurveTemplates::PopupAnimation, CurveTemplates::SlightBounce,
          CurveTemplates::PopupRelease}) {
        curves_[c] = GetCurve(c);
    }
}

}  // namespace pw
