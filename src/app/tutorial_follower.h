#pragma once

#include <cstdint>
#include <string>

#include "host/headless/headless_host.h"

namespace pw::app {

// Follows the first session's tutorial as a person does: reads what the shown step points at
// and taps it (or its "Got it"), waits while a step builds up or the wheel turns, and prints a
// `tutorial` line for every step done and one when the tutorial is over.
class TutorialFollower {
  public:
    explicit TutorialFollower(HeadlessHost& host) : host_(host) {}

    // The tutorial holds the screen: a step is shown, building up, or about to be.
    bool Holds();
    // Does what the shown step asks of a finger; false when it asks for nothing now.
    bool Act();
    // Prints the lines for what changed since the last look.
    void Report();
    // Virtual seconds the current step has held the screen without moving on.
    double heldFor() const;
    // The game was away (a pause, a cooldown waited out): the hold counts from now.
    void Resume() { heldSince_ = host_.now(); }

  private:
    HeadlessHost& host_;
    std::int32_t reported_ = -1;
    std::int32_t searchingStep_ = -1;
    double searchingSince_ = 0;
    std::int32_t heldStep_ = -1;
    double heldSince_ = 0;
    std::string lastTap_;
    bool finishedReported_ = false;
};

}  // namespace pw::app
