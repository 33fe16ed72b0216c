#include "cards/reveal_animation_camera.h"

#include <utility>

namespace pw {

void RevealAnimationCamera::PlayRegularBurst() {
    Play(regularBurst, regular_);
}

void RevealAnimationCamera::PlayBigBurst() {
    Play(bigBurst, big_);
}

void RevealAnimationCamera::Play(std::weak_ptr<HostObject> burst, RoutineId& running) {
    auto effect = burst.lock();
    if (!effect) {
        return;
    }
    effect->SetActive(true);
    // A second burst before the first ended keeps the effect on for its own full time.
    StopRoutine(running);
    running = StartRoutine(SwitchOffLater(std::move(burst)));
}

FrameRoutine RevealAnimationCamera::SwitchOffLater(std::weak_ptr<HostObject> burst) {
    co_await Seconds{kBurstSeconds};
    if (auto effect = burst.lock()) {
        effect->SetActive(false);
    }
}

}  // namespace pw
