#pragma once

#include <memory>

#include "cards/basic_scratch_card.h"

namespace pw {

// Sits on each card object and unlocks the card when it becomes the top card, with the first
// time's tutorial hint or the regular one.
class ScratchCardLock : public Component {
  public:
    std::weak_ptr<HostObject> regularTutorial;
    std::weak_ptr<HostObject> firstTimeTutorial;
    ComponentRef<BasicScratchCard> myCard;
    bool isTopCard = false;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnNewTopCard(BasicScratchCard* card);
    void Unlock();
};

}  // namespace pw
