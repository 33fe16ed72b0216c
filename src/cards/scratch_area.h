#pragma once

#include <vector>

#include "cards/scratch_card_manager.h"

namespace pw {

// One scratch surface as the game sees it: it can be scratched only while activated and
// uncovered, it watches its progress every 0.2 s and reveals itself completely at its
// threshold. Its decorations follow it in everything.
class ScratchArea : public Component {
  public:
    static constexpr double kWatchInterval = 0.2;

    float doneProgress = 0.9f;
    // The area's surface picture; its object is the surface the card lays above the print.
    ComponentRef<Image> surfaceImage;
    ComponentRef<ScratchCardManager> manager;
    std::vector<ComponentRef<ScratchArea>> decorations;
    float scratchProgress = 0;
    bool isActivated = false;
    bool isUncovered = true;
    RoutineId progressWatch;

    void Activate();
    void Deactivate();
    void Cover();
    void Uncover();
    void FillInstantly();
    float GetProgress() const { return scratchProgress; }

  protected:
    void Start() override;

  private:
    template <class Fn>
    void ForEachDecoration(Fn fn) const;
    void GivePicture();
    void AllowScratching();
    void SwitchSurface(bool on);
    FrameRoutine WatchProgress();
};

// The card tells its areas apart by kind: no-progress areas reveal at their own threshold,
// progress areas at half.
class ScratchAreaNoProgress : public ScratchArea {};
class ScratchAreaProgress : public ScratchArea {};

}  // namespace pw
