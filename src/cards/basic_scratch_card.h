#pragma once

#include "host/host_object.h"

namespace pw {

// One card object of the card stack. Plays come from the wheel, so a stacked card switches its
// own object off as soon as it starts and only mirrors the allowance; the number card that
// draws and lays out its content builds on this.
class BasicScratchCard : public Component {
  public:
    // Unlocked as the top card (by its lock).
    virtual void Activate() { unlocked_ = true; }
    // Locked again when the stack is thrown away.
    virtual void Deactivate() { unlocked_ = false; }
    bool unlocked() const { return unlocked_; }

  protected:
    void Start() override;

  private:
    bool unlocked_ = false;
};

}  // namespace pw
