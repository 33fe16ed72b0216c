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
    // Whether the offerwall can be opened now, and opening it (false when it cannot be).
    virtual bool CanShowOfferwall() const { return false; }
    virtual bool RequestOfferwall() { return false; }
    // The usage-access permission without which the offerwall counts no playtime.
    virtual bool HasAcceptedUsagePermission() const { return false; }
};

}  // namespace pw
