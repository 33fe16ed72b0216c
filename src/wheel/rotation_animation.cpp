/*
 * Swings the object along a sine around a rest angle, with updates enabled only while it plays.
 * Stopping, at once or at the end of a cycle, goes through Rest, which restores the angle.
 */
#include "wheel/rotation_animation.h"

#include <cmath>
#include <numbers>

#include "host/frame_loop.h"

namespace pw {

void RotationAnimation::Awake() {
    restAngle_ = gameObject().rect().rotationZ;
    SetUpdateEnabled(false);
}

void RotationAnimation::Play() {
    // Sampled only from standstill; a repeated Play would otherwise take a swung angle as the rest
    // angle.
    if (!playing_) {
        restAngle_ = gameObject().rect().rotationZ;
        phase_ = 0;
    }
    playing_ = true;
    stopping_ = false;
    SetUpdateEnabled(true);
}

void RotationAnimation::StopAtEndOfCycle() {
    if (playing_) {
        stopping_ = true;
    }
}

void RotationAnimation::Stop() {
    if (playing_) {
        Rest();
    }
}

void RotationAnimation::Rest() {
    playing_ = false;
    stopping_ = false;
    phase_ = 0;
    gameObject().rect().rotationZ = restAngle_;
    SetUpdateEnabled(false);
}

void RotationAnimation::OnDisable() {
    Stop();
}

void RotationAnimation::Update() {
    // A 0.03 s frame of a 0.12 s cycle adds 0.25, the full positive swing.
    const float step = cycleSeconds > 0 ? static_cast<float>(loop().deltaTime()) / cycleSeconds : 1;
    phase_ += step;
    if (phase_ >= 1) {
        if (stopping_) {
            Rest();
            return;
        }
        phase_ -= std::floor(phase_);
    }
    gameObject().rect().rotationZ =
        restAngle_ + amplitudeDegrees * std::sin(2 * std::numbers::pi_v<float> * phase_);
}

}  // namespace pw
