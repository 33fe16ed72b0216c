#pragma once

#include <cstdint>

#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

class PopupFactory;

// Announces a new card level: the top prize counts up from the old tier's to the new one's
// while the price counts down to nothing.
class LevelupPopupBehaviour : public BasePopup {
  public:
    ComponentRef<Label> topPrize;
    ComponentRef<Label> cost;
    ComponentRef<Label> cardLevel;
    ComponentRef<Label> cardLevelNew;
    ComponentRef<Button> okAction;
    double startPrize = 0;
    double finPrize = 0;
    std::int32_t initialCost = 0;

    static constexpr float kPrizeDelay = 1.7f;
    static constexpr float kCostDelay = 1.0f;
    static constexpr float kCountTime = 2.0f;

    void InitData(std::int32_t newLevel, std::int32_t coinsNeeded, double prevPrize,
                  double newPrize);
    void DoAnimation();

  protected:
    void CleanUp() override;

  private:
    FrameRoutine CountPrize();
    FrameRoutine CountCost();
    void ShowPrize(double prize);
    void ShowCost(std::int32_t coins);
};

// The template: backdrop, panel, the four texts and the ok button.
LevelupPopupBehaviour& BuildLevelupPopup(HostObject& parent);

// Opens a level-up popup: its ok button closes it, then runs onFinish.
LevelupPopupBehaviour* ShowLevelupPopup(PopupFactory& factory, std::int32_t newLevel,
                                        std::int32_t coinsNeeded, double prevPrize, double topPrize,
                                        PopupAction onFinish);

}  // namespace pw
