#pragma once

#include <cstdint>
#include <vector>

#include "economy/config.h"
#include "persistence/feature_save.h"
#include "persistence/save_object.h"

namespace pw {

// The logic behind one feature's record in the save object: its counters, its cooldown moment
// and its daily reset. The record stays inside the save object, which the save manager keeps for
// the whole run, so the controller only points at it.
class CommonSaveController {
  public:
    CommonSaveController() = default;
    CommonSaveController(const CommonSaveController&) = delete;
    CommonSaveController& operator=(const CommonSaveController&) = delete;
    virtual ~CommonSaveController() = default;

    FeatureSave* save = nullptr;
    Config config;

    // Takes the feature's record from the save object and sets it up the first time.
    virtual void Load(const Config& config, SaveObject& saveObject) = 0;
    // First-time set-up of the record; the base only marks it discovered.
    virtual void Discover();
    virtual void AddPlayed(std::int32_t diff);
    virtual void ForceGeneralReset(const Config& config, bool isFirstTime) = 0;

    // Runs the feature's reset when the game clock is on a later UTC calendar day than the last
    // reset, then requests a save. Returns whether the reset ran.
    bool CheckAndPerformGeneralReset(const Config& config, bool firstTime);

    // A list of n zero counters.
    void InitRewardList(std::size_t n);
    // Uniform in [min, max), rounded toward zero to a multiple of `step`.
    static std::int32_t GetRandomValue(std::int32_t min, std::int32_t max, std::int32_t step);
    // Counters from a save may already sit at a limit; they stop there instead of wrapping.
    static std::int32_t SaturatingAdd(std::int32_t value, std::int32_t diff);

    std::int32_t GetPlayed() const { return save->played; }
    void ResetPlayed() { save->played = 0; }
    std::int64_t GetRefresh() const { return save->refresh; }
    void SetRefresh(std::int64_t ticks) { save->refresh = ticks; }
    const std::vector<std::int32_t>& GetRewardCountList() const { return save->rewardCount; }
    void ResetRewardCount();
    // An index outside the list (a table that grew since the list was made) counts nothing.
    void IncrementRewardCount(std::int32_t index);

    // The save object the record was taken from.
    const SaveObject* saveObject() const { return saveObject_; }

  protected:
    void Take(FeatureSave& record, const Config& config, SaveObject& saveObject);
    // A cooldown end from a damaged save, beyond the latest one the feature can set from now or
    // before the earliest moment, is moved to that bound (with a warning), so the countdown
    // neither outlasts the game nor leaves the calendar.
    void BringRefreshIntoRange(std::int64_t earliest, std::int64_t latest, const char* feature);
    SaveObject* saveObject_ = nullptr;
};

}  // namespace pw
