#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cards/prize_card_visual_item.h"
#include "economy/currency_value.h"
#include "host/widgets.h"

namespace pw {

// The horizontal strip of the player's prize cards and free places. It promotes the first
// unclaimed card to be revealed and scrolls to the card the player is working on.
class PrizeCardVisualContainer : public Component {
  public:
    using ItemTemplate = std::function<PrizeCardVisualItem&(HostObject& parent)>;
    using EmptyTemplate = std::function<PrizeCardVisualItemEmpty&(HostObject& parent)>;

    static constexpr int kFramesBeforeScroll = 3;
    // Places stand side by side this far apart; the scrollbar slides them under the strip.
    static constexpr float kPlaceSpacing = 440;

    std::weak_ptr<HostObject> container;
    ComponentRef<Scrollbar> scrollbar;
    ItemTemplate itemTemplate;
    EmptyTemplate emptyTemplate;
    std::vector<ComponentRef<PrizeCardVisualItem>> visualItems;
    std::vector<ComponentRef<PrizeCardVisualItemEmpty>> emptyItems;

    void Show();
    void Hide();
    // Slides the places so that `value` (0 the first, 1 the last) sits in the middle.
    void ScrollTo(float value);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    FrameRoutine ShowRoutine();
    void OnPrizeCardClaimed();
    void OnCurrencyChanged(CurrencyValue value);

    RoutineId show_;
    std::int32_t places_ = 0;
};

}  // namespace pw
