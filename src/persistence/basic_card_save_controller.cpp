#include "persistence/basic_card_save_controller.h"

#include <algorithm>
#include <string>

#include "core/timer_utility.h"
#include "host/log.h"

namespace pw {

void BasicCardSaveController::Load(const Config& cfg, SaveObject& saveObject) {
    basic = &saveObject.basic;
    Take(*basic, cfg, saveObject);
    BringIntoRange();
    cadenceLength_ = 0;
    for (const Cadence& entry : config.luckyCardCadence) {
        cadenceLength_ += static_cast<std::int64_t>(entry.nTimes) * entry.nItems;
    }
    if (!basic->discovered) {
        Discover();
    }
}

void BasicCardSaveController::BringIntoRange() {
    // A tier without a row in the tier table has no wheel to play; the nearest tier keeps the
    // player's progress.
    const auto tiers = static_cast<std::int64_t>(config.cardTiers.size());
    if (tiers > 0 && (basic->tier < 0 || basic->tier >= tiers)) {
        const auto tier =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(basic->tier, 0, tiers - 1));
        Log::Warning("Basic cards: the saved tier " + std::to_string(basic->tier) +
                     " is not in the tier table; playing tier " + std::to_string(tier));
        basic->tier = tier;
    }
    BringRefreshIntoRange(0, (TimerUtility::CurrentTime() + CooldownLength()).Ticks(),
                          "Basic cards");
}

TimeSpan BasicCardSaveController::CooldownLength() const {
    return TimeSpan(config.general.cardRefreshTimerInSeconds * TimeSpan::kTicksPerSecond);
}

void BasicCardSaveController::Discover() {
    CommonSaveController::Discover();
    CheckAndPerformGeneralReset(config, true);
    InitRewardList(config.basicCardRewards.size());
}

void BasicCardSaveController::AddPlayed(std::int32_t diff) {
    CommonSaveController::AddPlayed(diff);
    basic->luckyIndex = SaturatingAdd(basic->luckyIndex, diff);
}

void BasicCardSaveController::ForceGeneralReset(const Config& cfg, bool isFirstTime) {
    basic->luckyIsFTUE = isFirstTime;
    basic->available = cfg.general.maxAvailableCards;
    basic->luckyIndex = 0;
}

void BasicCardSaveController::RefreshTimer() {
    basic->refresh = (TimerUtility::CurrentTime() + CooldownLength()).Ticks();
}

bool BasicCardSaveController::ShouldShowLuckyCard() const {
    // Each entry (n, t) puts lucky cards at S + n, S + 2n, ..., S + t·n after the entries before
    // it (S); the whole pattern repeats every S cards. Tested arithmetically, so a large count
    // in the table costs nothing.
    const std::int64_t index = basic->luckyIndex;
    const std::int64_t position = cadenceLength_ != 0 ? index % cadenceLength_ : index;
    std::int64_t start = 0;
    for (const Cadence& entry : config.luckyCardCadence) {
        const std::int64_t offset = position - start;
        if (entry.nItems == 0) {
            if (offset == 0 && entry.nTimes >= 1) {
                return true;
            }
        } else if (offset % entry.nItems == 0) {
            const std::int64_t j = offset / entry.nItems;
            if (j >= 1 && j <= entry.nTimes) {
                return true;
            }
        }
        start += static_cast<std::int64_t>(entry.nTimes) * entry.nItems;
    }
    return false;
}

}  // namespace pw
