#pragma once

#include <cstdint>

#include "core/callbacks.h"
#include "core/service_singleton.h"

namespace pw {

// Values no save record holds and the always-on glue around them: the screen-time counter, the
// come-back reminder set at every pause and the announcement of offerwall vouchers.
class RuntimeValues : public ServiceSingleton<RuntimeValues> {
  public:
    static constexpr const char* kReminderTitle = "Win real money!";
    static constexpr const char* kReminderMessage = "Spin the wheel and win big prizes!";

    bool scratchAreaCovered = false;

    bool IsScratchAreaCovered() const { return scratchAreaCovered; }
    void OnAreaCovered(bool isCovered) { scratchAreaCovered = isCovered; }
    void OnLocalNotificationsWillSchedule();
    void OnAdjoePayout(std::int32_t vouchers);

  protected:
    void OnCreated() override;
    void OnDestroy() override;

  private:
    FrameRoutine ScreenTimeTick();
    FrameRoutine LinkAtEndOfFrame();
    FrameRoutine ShowVouchers(std::int32_t vouchers);
    // The offerwall manager may come after this service: its payouts are heard once it is there.
    void LinkOfferwall();

    GenericVoidDelegate<std::int32_t>* payouts_ = nullptr;
    bool linked_ = false;
};

}  // namespace pw
