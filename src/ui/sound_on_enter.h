#pragma once

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "ui/sound_type.h"

namespace pw {

// Plays a sound when its object first starts: after the end of that frame, then `delay` more
// seconds of game time when above 0.
class SoundOnEnter : public Component {
  public:
    SoundType soundType = SoundType::Invalid;
    float delay = 0;

  protected:
    void Start() override;

  private:
    FrameRoutine PlayAfterEntering();
};

}  // namespace pw
