#pragma once

#include "host/frame_loop.h"
#include "host/host_object.h"

namespace pw {

class Image;

// A spot light around a wheel or a slots machine: blinks while the machine runs and fades out
// when it stops. Lights with `firstTurn` come on at once, the others one `delay` later, so
// neighbours alternate.
class SlotLight : public Component {
  public:
    float delay = 0.25f;
    bool firstTurn = false;

    void StartAnimate();
    void StopAnimate();
    bool isBlinking() const;

    static constexpr Color lit{1, 1, 1, 1};
    static constexpr Color unlit{1, 1, 1, 0};
    static constexpr float fadeOutSeconds = 0.2f;

  protected:
    void OnDisable() override;

  private:
    FrameRoutine Blink(float delaySeconds, bool first);
    Image* picture() const;

    RoutineId blink_;
    RoutineId fade_;
};

}  // namespace pw
