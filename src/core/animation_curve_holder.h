#pragma once

#include <cstdint>
#include <map>

#include "core/service_singleton.h"
#include "host/easing.h"

namespace pw {

// The shared easing curves, by the numbers designers use for them.
enum class CurveTemplates : std::int32_t {
    BasicConstant = 1,
    BasicConvex = 100,
    BasicConcave = 110,
    BasicJello = 120,
    BasicBAM = 130,
    BasicSmallerBAM = 140,
    BasicBamNoJiggle = 145,
    BasicPulse = 150,
    PopupAnimation = 200,
    SlightBounce = 210,
    PopupRelease = 300,
};

class AnimationCurveHolder : public ServiceSingleton<AnimationCurveHolder> {
  public:
    // The curve of a template; unknown values ease linearly. Works without the service too.
    static EasingCurve GetCurve(CurveTemplates curve);
    const std::map<CurveTemplates, EasingCurve>& curves() const { return curves_; }

  protected:
    void OnCreated() override;

  private:
    std::map<CurveTemplates, EasingCurve> curves_;
};

}  // namespace pw
