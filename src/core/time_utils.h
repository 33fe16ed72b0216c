#pragma once

namespace pw {

struct TimeUtils {
    // The frame's delta at normal speed, whatever the time scale; 0 while the game is frozen.
    static float UnscaledDeltaTime();
};

}  // namespace pw
