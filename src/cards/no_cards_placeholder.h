#pragma once

#include <memory>

#include "cards/basic_scratch_card.h"
#include "host/widgets.h"

namespace pw {

// The panel shown while the allowance is empty, with its "Come back in" countdown. When the
// cooldown ends it refills the allowance and brings the wheel back.
class NoCardsPlaceholder : public Component {
  public:
    std::weak_ptr<HostObject> visual;
    ComponentRef<Label> cooldownText;

    void Show();
    void Hide();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnOutOfCards();
    void OnNewTopCard(BasicScratchCard* card);
    void OnShowLuckyWheel();
    FrameRoutine CheckWhenReady();
    FrameRoutine Countdown();

    RoutineId countdown_;
};

}  // namespace pw
