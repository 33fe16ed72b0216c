#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/service_singleton.h"
#include "economy/csv_loading_manager.h"
#include "host/routine.h"
#include "persistence/common_save_controller.h"
#include "persistence/save_manager.h"

namespace pw {

// Gives one game feature typed access to its record in the save object. It loads once the
// configuration, the save object and the inventory are there, then runs the feature's daily
// reset. Until then it has no controller: every read answers the record's default and every
// change is dropped, so feature code checks `isLoaded` (or the type's `exists`) first.
class CommonSaveManager : public PersistentBehaviour {
  public:
    // The controller exists and its record is still the held save object's.
    bool isLoaded() const;
    // None until loaded.
    CommonSaveController* controller() const { return isLoaded() ? controller_.get() : nullptr; }

    std::int32_t GetPlayed() const;
    virtual void AddPlayed(std::int32_t diff);
    void ResetPlayed();
    std::int64_t GetRefresh() const;
    void SetRefresh(std::int64_t ticks);
    const std::vector<std::int32_t>& GetRewardCountList() const;
    void ResetRewardCount();
    void IncrementRewardCount(std::int32_t index);
    // The daily reset check, then a save request.
    void CheckAndPerformGeneralReset(bool firstTime);

  protected:
    void OnCreated() override;
    void OnEnable() override;
    // Publishes this manager as its type's instance and loads the controller.
    virtual void InstantiateWhenLoaded() = 0;

    std::unique_ptr<CommonSaveController> controller_;

  private:
    FrameRoutine LoadWhenReady();
    void StartLoading();
    RoutineId loading_{};
    bool loadingStarted_ = false;
};

// The per-type part of a feature save manager: the type's instance slot and its controller.
template <class Self, class Controller>
class FeatureSaveManager : public CommonSaveManager {
  public:
    // The manager that has loaded, while it lives.
    static Self* instance() { return slot_.get(); }
    static bool exists() { return instance() != nullptr; }

  protected:
    Controller* typed() const { return static_cast<Controller*>(controller()); }

    void InstantiateWhenLoaded() override {
        slot_ = ComponentRef<Self>(static_cast<Self*>(this));
        auto made = std::make_unique<Controller>();
        made->Load(CsvLoadingManager::instance()->config, *SaveManager::instance()->saveObject());
        controller_ = std::move(made);
    }

  private:
    static inline ComponentRef<Self> slot_;
};

}  // namespace pw
