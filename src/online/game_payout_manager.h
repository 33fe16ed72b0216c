#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards/payout_service.h"
#include "core/service_singleton.h"
#include "host/task.h"
#include "online/backend_records.h"

namespace pw {

// The game's cache of payout options (those of the first provider), the unit values of prize
// cards mapped onto real options, their money names, and the payout of a unit value.
class GamePayoutManager : public ServiceSingleton<GamePayoutManager>, public PayoutService {
  public:
    void RefreshOptions();
    bool HaveOptions() const { return !options_.empty(); }
    void UpdateOptions(std::vector<Online::PayoutOption> newOptions) {
        options_ = std::move(newOptions);
    }
    const std::vector<Online::PayoutOption>& options() const { return options_; }

    const Online::PayoutOption* GetOptionForId(std::int32_t id) const;
    // The cached option whose units are closest to `refUnits` by ratio; the earlier one on a tie.
    const Online::PayoutOption* RetrieveOptionForUnits(std::int32_t refUnits) const;
    std::int32_t GetNewPayoutInUnits() const override;

    static std::string GetPayoutNameForOption(const Online::PayoutOption& option);
    std::optional<std::string> GetPayoutNameForUnits(std::int32_t refUnits) const;
    float GetPayoutValueForUnits(std::int32_t refUnits) const;
    std::optional<std::string> GetPayoutCurrencyForUnits(std::int32_t refUnits) const;

    // Pays out the option closest to `units`; ends without calling back when the providers
    // or a matching option cannot be had.
    FrameRoutine RequestPerformPayoutRoutine(std::int32_t units,
                                             std::function<void(RequestPayoutResult)> onFinish,
                                             std::function<void()> onEnded = {},
                                             std::optional<std::int32_t> card = std::nullopt);
    // Settles the prize cards whose payout request was saved but never answered: a card the
    // backend's payout list shows paid is marked as claimed, any other is free to claim again.
    // Runs at creation; a claim of a marked card runs it first.
    FrameRoutine SettleClaimsRoutine();

    // Every payout of this run that reported a result, in order.
    struct PayoutAttempt {
        Online::PayoutOption option;
        std::int32_t units = 0;
        RequestPayoutResult result = RequestPayoutResult::RequestPayoutFailed;
    };
    const std::vector<PayoutAttempt>& attempts() const { return attempts_; }
    // Cards this run found paid by an earlier run's request, in order.
    const std::vector<std::int32_t>& settledAsPaid() const { return settledAsPaid_; }

    // PayoutService
    bool HavePayoutOptions() const override { return HaveOptions(); }
    void RefreshPayoutOptions() override { RefreshOptions(); }
    std::optional<std::string> PayoutNameForUnits(std::int32_t units) const override {
        return GetPayoutNameForUnits(units);
    }
    float PayoutValueForUnits(std::int32_t units) const override {
        return GetPayoutValueForUnits(units);
    }
    void RequestPerformPayout(std::int32_t units, std::function<void(RequestPayoutResult)> onFinish,
                              std::function<void()> onEnded = {}) override;
    void RequestCardPayout(std::int32_t card, std::int32_t units,
                           std::function<void(RequestPayoutResult)> onFinish,
                           std::function<void()> onEnded = {}) override;

  protected:
    void OnCreated() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    FrameRoutine RefreshRoutine();

    std::vector<Online::PayoutOption> options_;
    std::vector<PayoutAttempt> attempts_;
    std::vector<std::int32_t> settledAsPaid_;
};

}  // namespace pw
