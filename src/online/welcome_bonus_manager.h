#pragma once

#include "core/service_singleton.h"

namespace pw {

// Claims the one-time welcome bonus from the backend once the player's save is known, and
// retries until the backend takes the claim.
class WelcomeBonusManager : public ServiceSingleton<WelcomeBonusManager> {
  public:
    bool welcomeBonusAwarded() const { return welcomeBonusAwarded_; }

  protected:
    void OnCreated() override;

  private:
    FrameRoutine AddWelcomeBonus(double delay);

    bool welcomeBonusAwarded_ = false;
};

}  // namespace pw
