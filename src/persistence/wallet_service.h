#pragma once

#include <cstdint>
#include <functional>

#include "core/service_link.h"

namespace pw {

// Where vouchers moved from the vault into the wallet came from; only passed on to tracking.
// Keep the values stable.
enum class VaultTransferType : std::int32_t {
    FromAdjoe = 0,
    FromSlots = 1,
    FromWelcomeBonus = 2,
};

// The player's server wallet and vault, as the online manager mirrors them.
class WalletService : public ServiceLink<WalletService> {
  public:
    virtual ~WalletService() = default;
    // The online manager has finished its start-up.
    virtual bool IsInitialized() const { return false; }
    // The last known voucher amounts; -1 while unknown.
    virtual std::int32_t WalletAmount() const { return -1; }
    virtual std::int32_t VaultAmount() const { return -1; }
    // Moves `amount` vouchers from the vault into the wallet; `successCallback` gets whether the
    // backend took the transfer. The service announces the voucher change and reports the
    // transfer with `trackingType` whatever the outcome. Absent, nothing happens.
    virtual void TransferToWallet(std::int32_t amount, std::function<void(bool)> successCallback,
                                  VaultTransferType trackingType) {
        (void)amount, (void)successCallback, (void)trackingType;
    }
};

}  // namespace pw
