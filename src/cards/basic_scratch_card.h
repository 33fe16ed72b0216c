#pragma once

#include <memory>
#include <vector>

#include "cards/number_content_card.h"
#include "cards/scratch_area.h"
#include "host/widgets.h"

namespace pw {

// One card object of the card stack: a printed face with its content under scratch areas.
// Unlocked as the top card, it draws its content and lets the player scratch; once either kind
// of area is scratched far enough on average it reveals everything and reports its result as a
// played card. In the game's flow a stacked card switches itself off as soon as it starts, and
// plays come from the wheel; a studio that wants the cards scratched keeps them on.
class BasicScratchCard : public Component {
  public:
    static constexpr double kWatchInterval = 0.2;
    static constexpr float kRevealMean = 0.8f;
    static constexpr double kRevealDelay = 0.8;
    static constexpr float kProgressAreaDone = 0.5f;

    ComponentRef<Label> maxWinText;
    std::weak_ptr<HostObject> scratchContainer;
    ContentCard* contentCard = nullptr;
    std::vector<ComponentRef<ScratchAreaNoProgress>> noProgressScratchAreas;
    std::vector<ComponentRef<ScratchAreaProgress>> progressScratchAreas;
    RoutineId progressWatch;
    // Off in the game's own flow: the card switches its object off when it starts.
    bool scratchingEnabled = false;

    // Unlock: draw the content, allow scratching, watch the progress.
    virtual void Activate();
    // Stop watching and lock every area.
    virtual void Deactivate();
    void Cover();
    void Uncover();
    bool unlocked() const { return unlocked_; }
    // Filled and about to report (or reported).
    bool revealed() const { return revealed_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

  private:
    void CollectAreas();
    void OnCoverArea(bool covered);
    bool CoverWanted() const;
    template <class Fn>
    void ForEachArea(Fn fn) const;
    FrameRoutine ShowMaxWin();
    FrameRoutine WatchProgress();

    bool collected_ = false;
    bool unlocked_ = false;
    bool revealed_ = false;
    bool covered_ = false;
};

}  // namespace pw
