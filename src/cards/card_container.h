#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cards/basic_scratch_card.h"
#include "cards/feature_played_result.h"
#include "core/service_singleton.h"
#include "economy/currency_value.h"
#include "economy/victory_type.h"

namespace pw {

class VictoryPopupBehaviour;

// The card allowance of the main screen and what a play does: count the card, credit the
// rewards, show the victory popup, hand over to the level-up check, then award a prize card
// when the cadence says so and move on to the next card, or run out.
class CardContainer : public ServiceSingleton<CardContainer> {
  public:
    // Builds one card object under `parent` and returns its card.
    using CardTemplate = std::function<BasicScratchCard&(HostObject& parent)>;

    static constexpr float kCardOffset = 7;  // between stacked cards, right and up

    // One per card tier in tier order; tiers past the end use the last one.
    std::vector<CardTemplate> cardTemplates;
    // Where the top card lies; a sibling of the cards.
    std::weak_ptr<HostObject> refRT;
    std::int32_t nMaxShow = 4;
    // Entry 0 is the top card.
    std::vector<ComponentRef<BasicScratchCard>> cards;
    float autoSpinVictoryDelay = 2;

    void ResetCards();
    void OnCardPlayed(FeaturePlayedResult playResult);
    void ShowVictoryPopup(std::vector<CurrencyValue> rewards);
    void Transition();
    void ShowSuperWin();
    void PushCards(std::int32_t nCards);
    void RemoveTopCard();
    void ShowNextCard();
    void ActivateWheel();
    void ActivateTopCard();

    // The victory popup's type for a win: the last configured entry whose coin trigger the
    // coins of the win reach, in list order; Standard when none does.
    static VictoryType VictoryTypeFor(const std::vector<CurrencyValue>& rewards);
    // A larger prize gets a later card back.
    static std::int32_t BackIndexFor(std::int32_t units, std::int32_t backs, double maxPrizeUnits);

  protected:
    void OnCreated() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    FrameRoutine StartUp();
    FrameRoutine BuildStack();
    FrameRoutine Rebuild();
    FrameRoutine NextCardAfterFrame();
    FrameRoutine TopCardAfterFrames();
    FrameRoutine CloseVictoryPopup(ComponentRef<VictoryPopupBehaviour> popup);
    void OnVictoryConfirmed();
    Vec2 CardPosition(std::size_t k) const;
    const CardTemplate* TemplateForTier(std::int32_t tier) const;

    RoutineId rebuild_;
    // The empty allowance's cooldown has been started (or was saved): from the out-of-cards
    // announcement, or a start with no cards, until a card is played or the wheel comes back.
    bool cooldownStarted_ = false;
};

}  // namespace pw
