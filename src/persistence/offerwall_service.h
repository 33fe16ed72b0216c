#pragma once

#include <cstdint>

#include "core/callbacks.h"
#include "core/service_link.h"

namespace pw {

// The offerwall manager as the features below it reach it.
class OfferwallService : public ServiceLink<OfferwallService> {
  public:
    virtual ~OfferwallService() = default;
    // Opens the offerwall's permission onboarding, where the player needs vouchers.
    virtual void OpenAdJoe() {}
    // The payout event (vouchers earned on the offerwall); none while absent.
    virtual GenericVoidDelegate<std::int32_t>* OnAdjoePayoutClaimedDelegate() { return nullptr; }
    // Whether the offerwall SDK is initialised and usable.
    virtual bool IsOfferwallInitialized() const { return false; }
};

}  // namespace pw
