/*
 * Waits out the start frame and an optional delay in a routine, then plays once if a sound manager
 * exists.
 */
#include "ui/sound_on_enter.h"

#include "ui/sound_manager.h"

namespace pw {

void SoundOnEnter::Start() {
    StartRoutine(PlayAfterEntering());
}

FrameRoutine SoundOnEnter::PlayAfterEntering() {
    co_await EndOfFrame{};
    if (delay > 0) {
        co_await Seconds{delay};
    }
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlaySound(soundType, 1, 1);
    }
}

}  // namespace pw
