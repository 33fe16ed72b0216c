#pragma once

#include <cstdint>
#include <memory>

#include "economy/currency_value.h"
#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// The symbol-collection minigame beside the slots: one target symbol at a time, one item for
// every reel that stops on it; a full bar can be claimed for the minigame prize.
class SlotsMinigameProgress : public Component {
  public:
    ComponentRef<Image> progressBar;              // its fill shows the items collected
    std::weak_ptr<HostObject> progressHighlight;  // shown while the bar is full
    ComponentRef<Image> symbolIcon;
    std::weak_ptr<HostObject> indicatorScale;  // the pulsing hint
    ComponentRef<Label> rewardText;
    std::int32_t nSymbols = 0;
    std::int32_t nMaxSymbols = 8;

    // The claim button.
    void OnButtonPress();
    bool ready() const { return ready_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    FrameRoutine ShowWhenReady();
    void Refresh();
    void NewTarget();
    void OnCurrencyChanged(const CurrencyValue& change);
    static bool ServicesReady();

    bool ready_ = false;
    bool registered_ = false;
};

}  // namespace pw
