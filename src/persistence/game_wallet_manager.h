#pragma once

#include <cstdint>

#include "core/callbacks.h"
#include "core/service_singleton.h"

namespace pw {

// Forwards every offerwall voucher payout to the server wallet. It registers on the offerwall
// manager's payout event once that service exists, however late it appears.
class GameWalletManager : public ServiceSingleton<GameWalletManager> {
  public:
    bool registered() const { return registeredOn_ != nullptr; }
    void OnAdjoePayout(std::int32_t vouchers);

  protected:
    void OnCreated() override;
    void OnDestroy() override;

  private:
    FrameRoutine WaitAndRegister();
    void TryRegister();
    GenericVoidDelegate<std::int32_t>* registeredOn_ = nullptr;
    bool watching_ = false;
};

}  // namespace pw
