/*
 * Works directly on a feature's record inside the save object. Take has to point the controller at
 * that record first, because the methods that touch it follow `save` without a null check.
 * CheckAndPerformGeneralReset only compares day numbers and leaves the refill itself to the
 * feature's ForceGeneralReset. Added plays go through SaturatingAdd, and a loaded cooldown can be
 * brought into range.
 */
#include "persistence/common_save_controller.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/timer_utility.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "persistence/save_manager.h"

namespace pw {
namespace {
constexpr std::int64_t kTicksPerDay = 86'400 * TimeSpan::kTicksPerSecond;

// Days since 0001-01-01 of a stored moment. A value outside the calendar (a damaged profile)
// counts as never reset, so it cannot hold the daily reset back for good.
std::int64_t StoredDay(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::kMaxTicks) {
        return 0;
    }
    // Integer division drops the time of day: 23:59:59 and the following 00:00:00 are one second
    // apart, yet their day numbers differ by one.
    return ticks / kTicksPerDay;
}
}  // namespace

void CommonSaveController::Take(FeatureSave& record, const Config& cfg, SaveObject& saveObject) {
    save = &record;
    config = cfg;
    saveObject_ = &saveObject;
}

void CommonSaveController::BringRefreshIntoRange(std::int64_t earliest, std::int64_t latest,
                                                 const char* feature) {
    // std::clamp needs a lower bound that is not above the upper one, so a `latest` before
    // `earliest` is raised to it.
    const std::int64_t refresh = std::clamp(save->refresh, earliest, std::max(earliest, latest));
    if (refresh != save->refresh) {
        Log::Warning(std::string(feature) + ": the saved end of the cooldown, " +
                     std::to_string(save->refresh) + ", is out of range; it becomes " +
                     std::to_string(refresh));
        save->refresh = refresh;
    }
}

void CommonSaveController::Discover() {
    save->discovered = true;
}

void CommonSaveController::AddPlayed(std::int32_t diff) {
    save->played = SaturatingAdd(save->played, diff);
}

std::int32_t CommonSaveController::SaturatingAdd(std::int32_t value, std::int32_t diff) {
    // The sum is formed in 64 bits, where two 32-bit values cannot overflow: 2147483647 + 1 gives
    // 2147483648, which is then cut back to 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(value) + diff;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool CommonSaveController::CheckAndPerformGeneralReset(const Config& cfg, bool firstTime) {
    const DateTime now = TimerUtility::CurrentTime();
    const std::int64_t lastDay = StoredDay(save->generalReset);
    const std::int64_t today = now.Ticks() / kTicksPerDay;
    bool reset = false;
    if (lastDay < today) {
        ForceGeneralReset(cfg, firstTime);
        // This is the same `now` that was compared, so another check on this day finds equal day
        // numbers and only requests a save.
        save->generalReset = now.Ticks();
        reset = true;
    } else if (lastDay > today) {
        // The clock went back behind the last reset. The stored moment is kept: moving it back
        // would hand out that day's reset a second time once the clock is right again.
        Log::Warning("Daily reset: the clock is behind the last reset of " +
                     DateTime(save->generalReset).ToIso8601Short() +
                     "; no reset before a later day");
    }
    if (auto* saveManager = SaveManager::instance()) {
        saveManager->RequestSave();
    }
    return reset;
}

void CommonSaveController::InitRewardList(std::size_t n) {
    save->rewardCount.assign(n, 0);
}

std::int32_t CommonSaveController::GetRandomValue(std::int32_t min, std::int32_t max,
                                                  std::int32_t step) {
    const std::int32_t value = FrameLoop::Current().random().Range(min, max);
    if (step <= 0) {
        return value;
    }
    // Integer division rounds toward zero: with a step of 500, 123456 becomes 123000 and -749
    // becomes -500. A positive `min` that is no multiple of `step` can therefore be undercut.
    return value / step * step;
}

void CommonSaveController::ResetRewardCount() {
    std::fill(save->rewardCount.begin(), save->rewardCount.end(), 0);
}

void CommonSaveController::IncrementRewardCount(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= save->rewardCount.size()) {
        return;
    }
    ++save->rewardCount[static_cast<std::size_t>(index)];
}

}  // namespace pw
