#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/service_link.h"

namespace pw {

// The outcome of a payout request. Keep the values stable.
enum class RequestPayoutResult : std::int32_t {
    OnlineNotInitialized = 0,
    PaypalLoginFailed = 1,
    RequestPayoutFailed = 2,
    PayoutSuccessfull = 3,
    NotEnoughCurrency = 4,
};

// The payout manager: its option cache, the names and values of unit amounts, the units of a
// new prize card and the payout request. Absent, there are no options and a new prize card is
// worth nothing.
class PayoutService : public ServiceLink<PayoutService> {
  public:
    virtual ~PayoutService() = default;
    // Absent, there is nothing to tell about missing options.
    virtual bool HavePayoutOptions() const { return true; }
    virtual void RefreshPayoutOptions() {}
    virtual std::optional<std::string> PayoutNameForUnits(std::int32_t units) const {
        (void)units;
        return std::nullopt;
    }
    virtual float PayoutValueForUnits(std::int32_t units) const {
        (void)units;
        return 0.0f;
    }
    virtual std::int32_t GetNewPayoutInUnits() const { return 0; }
    // Requests a payout of `units`; `onFinish` gets the outcome once, if there is one, and
    // `onEnded` runs after it when the request is over, with or without an outcome. Absent,
    // nothing happens.
    virtual void RequestPerformPayout(std::int32_t units,
                                      std::function<void(RequestPayoutResult)> onFinish,
                                      std::function<void()> onEnded = {}) {
        (void)units, (void)onFinish, (void)onEnded;
    }
    // The payout of prize card `card`: kept in the save from before the request until it is
    // settled, so that a restart before the answer never pays the card twice.
    virtual void RequestCardPayout(std::int32_t card, std::int32_t units,
                                   std::function<void(RequestPayoutResult)> onFinish,
                                   std::function<void()> onEnded = {}) {
        (void)card;
        RequestPerformPayout(units, std::move(onFinish), std::move(onEnded));
    }
};

}  // namespace pw
