#pragma once

#include <optional>

#include "host/host_object.h"
#include "host/routine.h"
#include "host/widgets.h"
#include "online/backend_records.h"

namespace pw {

// One payout option the player can cash out: its units and money, its picture, and a button
// that requests it.
class PayoutOptionEntry : public Component {
  public:
    ComponentRef<Label> payoutValueTextRef;
    ComponentRef<Image> backgroundImageRef;
    ComponentRef<Button> buttonRef;
    std::optional<Online::PayoutOption> payoutOption;

    void Initialize(const Online::PayoutOption& option);
    void OnButtonPressed();
    // The option's picture has been asked for and has arrived (or could not be had).
    bool pictureDone() const { return pictureDone_; }
    // A request of this entry is under way; presses meanwhile request nothing.
    bool requestRunning() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    FrameRoutine LoadPicture(std::string url);

    Listeners::Id listener_ = 0;
    bool pictureDone_ = false;
    std::optional<RoutineId> request_;
};

}  // namespace pw
