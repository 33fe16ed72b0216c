#pragma once

#include <cstdint>
#include <vector>

#include "core/callbacks.h"
#include "host/routine.h"
#include "host/widgets.h"
#include "ui/base_popup.h"
#include "ui/display_widgets.h"

namespace pw {

// The row of five stars: a tap on a star fills it and the ones left of it, and its release
// reports the count.
class RateUIStars : public UIMultiFill {
  public:
    static inline GenericVoidDelegate<std::int32_t> OnStarRating;

    void Fill(std::int32_t stars);
};

// The rating prompt: four stars or more lead to the store's review flow; fewer, "later" or a
// failed review postpone it; "don't ask" ends it for good.
class RatePopup : public BasePopup {
  public:
    static constexpr std::int32_t kGoodRating = 4;

    std::int32_t rating = 0;

    void OnRatePressed();
    void StartRating();
    void OnLaterPressed();
    void OnDonAskPressed();
    void ClosePopup();

  protected:
    void Start() override;
    void OnDestroy() override;
    void CleanUp() override {}

  private:
    void OnStars(std::int32_t stars) { rating = stars; }
    FrameRoutine DoRating();
    bool reviewing_ = false;
};

RatePopup& BuildRatePopup(HostObject& parent);
// Makes the factory's "RatePopup" template this one.
void RegisterRatePopupTemplate();

}  // namespace pw
