#pragma once

#include <cstdint>

#include "core/service_singleton.h"
#include "host/widgets.h"

namespace pw {

// Raises the card tier as soon as the coins reach the next tier's price, one level (and one
// level-up popup) at a time.
class TierLevelup : public ServiceSingleton<TierLevelup> {
  public:
    ComponentRef<Label> levelText;  // optional: "Level " and the level shown to the player

    // Performs one level-up when the coins allow it.
    bool IsTierLevelup();

  protected:
    void OnCreated() override;
    void OnDestroy() override;

  private:
    FrameRoutine StartWhenReady();
    void OnLevelup();
    void ShowLevel(std::int32_t tier);
    bool listening_ = false;
};

}  // namespace pw
