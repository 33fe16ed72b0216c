#pragma once

#include "cards/rating_prompt.h"
#include "core/service_singleton.h"

namespace pw {

struct RateSave;

// Decides whether the rating prompt may appear in this run and keeps the reason it was asked
// for; the card screen shows it when it next opens. At most once per run, never after the
// player rated or asked not to be asked, and after a "later" only two days on.
class RateManager : public ServiceSingleton<RateManager>, public RatingPrompt {
  public:
    static constexpr double kFirstCheckSeconds = 300;
    static constexpr double kPostponeDays = 2;

    bool activeInCurrentSession = false;
    RateGameRequestedEnum rateGameRequested = RateGameRequestedEnum::None;

    bool IsFirstTime() const;
    bool IsRateFirstTime() const override { return IsFirstTime(); }
    void RequestRatePopup(RateGameRequestedEnum reason) override;
    void TryShowRatePopup() override;

    // The player's answers in the save; none while there is no save.
    static RateSave* Save();

  protected:
    void OnCreated() override;
    void OnDestroy() override;

  private:
    FrameRoutine Eligibility();
};

}  // namespace pw
