#pragma once

#include <memory>

#include "core/service_singleton.h"

namespace pw {

// The bursts over a revealed prize card: a big one for a prize worth more than half a unit of
// money, the regular one otherwise.
class RevealAnimationCamera : public ServiceSingleton<RevealAnimationCamera> {
  public:
    static constexpr float kBurstSeconds = 5;

    std::weak_ptr<HostObject> regularBurst;
    std::weak_ptr<HostObject> bigBurst;

    void PlayRegularBurst();
    void PlayBigBurst();

  protected:
    void OnCreated() override {}

  private:
    void Play(std::weak_ptr<HostObject> burst, RoutineId& running);
    FrameRoutine SwitchOffLater(std::weak_ptr<HostObject> burst);

    RoutineId regular_, big_;
};

}  // namespace pw
