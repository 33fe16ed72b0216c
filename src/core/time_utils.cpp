/*
 * Divides the frame's delta by the time scale: 1/120 s at scale 0.5 gives 1/60 s.
 */
#include "core/time_utils.h"

#include "host/frame_loop.h"

namespace pw {

float TimeUtils::UnscaledDeltaTime() {
    const auto& loop = FrameLoop::Current();
    // Also keeps the division away from zero.
    if (loop.timeScale() < 0.01f) {
        return 0;
    }
    return static_cast<float>(loop.deltaTime() / loop.timeScale());
}

}  // namespace pw
