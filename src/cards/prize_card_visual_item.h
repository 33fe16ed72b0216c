#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/widgets.h"
#include "persistence/prize_card_item.h"

namespace pw {

// One prize card of the strip: locked, to reveal, filling up with the wallet, to claim, or
// claimed. Claiming checks the profile and the player's identity, then requests the payout.
class PrizeCardVisualItem : public Component {
  public:
    static inline const std::string kRevealTrigger = "RevealTrigger";
    static constexpr std::int32_t kPayoutRatingUnits = 50000;

    std::weak_ptr<HostObject> lockedContainer;
    std::weak_ptr<HostObject> revealContainer;
    std::weak_ptr<HostObject> progressContainer;
    std::weak_ptr<HostObject> toclaimContainer;
    std::weak_ptr<HostObject> claimedContainer;
    ComponentRef<Image> background;
    ComponentRef<Image> highlightBack;
    ComponentRef<Image> progressBack;  // fill bar
    ComponentRef<Label> valueText;
    ComponentRef<Label> valueText2;
    ComponentRef<Label> needed;
    ComponentRef<Label> topPrize1;
    ComponentRef<Label> topPrize2;
    ComponentRef<Button> voucherButton;
    ComponentRef<AnimatorTrigger> revealAnimator;
    std::weak_ptr<HostObject> burstParticles;
    std::weak_ptr<HostObject> effectContainer;
    PrizeCardItem cachedItem;

    void Init(const PrizeCardItem& item);
    void UpdateState(bool withAnim);

    // Button handlers.
    void Reveal();
    void Claim();
    void ExplainLocked();
    void ExplainProgress();
    void ExplainClaimed();

    // Records a paid-out card, whether or not its entry is still on screen.
    static void MarkAsClaimed(std::int32_t index, std::int32_t units);

  private:
    FrameRoutine RevealAnimation();
    void SetState(PrizeCardState state);
};

// An empty place of the strip.
class PrizeCardVisualItemEmpty : public Component {
  public:
    void ExplainLocked();
};

// The strip's card template: a back, the five state containers with their buttons, the texts,
// the fill bar and the reveal effects.
PrizeCardVisualItem& BuildPrizeCardVisualItem(HostObject& parent);
// The strip's empty place: a button that explains it.
PrizeCardVisualItemEmpty& BuildPrizeCardVisualItemEmpty(HostObject& parent);

}  // namespace pw
