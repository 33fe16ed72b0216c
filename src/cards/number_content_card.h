#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "cards/feature_played_result.h"
#include "host/widgets.h"

namespace pw {

// What a card shows under its scratch surfaces.
class ContentCard : public Component {
  public:
    // Draws the card's result and lays it out; only the first call has an effect.
    virtual void Activate() = 0;
    // Announces the result as a played card.
    virtual void TransmitVictory() = 0;
};

class NumberWinningItem : public Component {
  public:
    ComponentRef<Label> numberText;
    void Init(std::int32_t number);
};

class NumberOwnItem : public Component {
  public:
    ComponentRef<Label> numberText;
    ComponentRef<Label> prizeText;
    std::weak_ptr<HostObject> highlight;  // shown on a match
    void Init(std::int32_t number, const CurrencyValue& prize, bool winning);
};

// A row of winning numbers and a grid of own numbers with prizes. The reward is drawn first;
// every card shows at least one match, and the matches' prizes add up to its first reward.
class NumberContentCard : public ContentCard {
  public:
    static constexpr std::int32_t numberMin = 1;
    static constexpr std::int32_t numberMax = 100;  // exclusive

    std::weak_ptr<HostObject> container;
    std::vector<ComponentRef<NumberWinningItem>> winningNumberItems;
    std::vector<ComponentRef<NumberOwnItem>> ownNumberItems;
    FeaturePlayedResult playResult;
    std::vector<std::int32_t> winningNumbers;
    std::vector<std::int32_t> ownNumbers;
    bool initialized = false;

    void Activate() override;
    void TransmitVictory() override;

    // Uniform in [min, max), drawn again while it occurs in any of the arrays.
    std::int32_t GetRandomNumber(std::int32_t min, std::int32_t max,
                                 std::initializer_list<const std::vector<std::int32_t>*> except);
    // The own positions that match, in drawing order.
    const std::vector<std::int32_t>& matchPositions() const { return matchPositions_; }

  protected:
    void Awake() override;

  private:
    std::vector<std::int32_t> matchPositions_;
};

}  // namespace pw
