#pragma once

#include "host/host_object.h"

namespace pw {

// A widget that swings its own object back and forth about its rest angle, like a wheel's
// pointer knocked by the pegs. It costs nothing while it stands still.
class RotationAnimation : public Component {
  public:
    float amplitudeDegrees = 12;
    float cycleSeconds = 0.12f;

    void Play();
    // Finishes the running swing and stops at the rest angle.
    void StopAtEndOfCycle();
    // Stops at once, back at the rest angle.
    void Stop();
    bool isPlaying() const { return playing_; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    void Rest();
    float restAngle_ = 0;
    float phase_ = 0;  // share of the current cycle, 0..1
    bool playing_ = false;
    bool stopping_ = false;
};

}  // namespace pw
