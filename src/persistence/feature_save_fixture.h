#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/core_fixture.h"
#include "economy/csv_loader.h"
#include "economy/csv_loading_manager.h"
#include "persistence/adjoe_save_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"

namespace pw::testing {

inline DateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return *DateTime::FromParts(year, month, day, hour, minute, second);
}

// The services a feature save manager waits for, on a headless host whose clock a test sets.
// By default the save object is handed in as the profile download would (online mode, no
// uploader, so save requests only accumulate in `saveCounter`).
class FeatureSaveFixture : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        SaveManager::isOnline = true;
        SaveManager::uploader = nullptr;
    }
    void TearDown() override {
        CoreFixture::TearDown();
        SaveManager::isOnline = true;
        CSVLoader::ClearCache();
    }

    static Config TestConfig() {
        Config config;
        config.general.maxAvailableCards = 20;
        config.general.cardRefreshTimerInSeconds = 3600;
        config.general.freeSlots = 3;
        config.basicCardRewards.resize(4);
        config.luckySlotsRewards.resize(3);
        config.luckySpinRewards.resize(2);
        config.luckyCardCadence = {{3, 2}, {5, 1}};
        return config;
    }

    // A fresh host whose device clock starts at `utc`; the data folder is kept.
    void StartAt(DateTime utc) {
        HeadlessOptions options = DefaultOptions();
        options.startUtc = utc;
        Restart(options);
    }

    void CreateConfiguration(Config config = TestConfig()) {
        loop()
            .CreateObject("CsvLoadingManager")
            .AddComponent<CsvLoadingManager>()
            .UseConfiguration(std::move(config), {});
    }
    void CreateSaveManager() { loop().CreateObject("SaveManager").AddComponent<SaveManager>(); }
    void CreateInventory() {
        loop().CreateObject("InventoryManager").AddComponent<InventoryManager>();
    }
    void CreateServices(Config config = TestConfig()) {
        CreateConfiguration(std::move(config));
        CreateSaveManager();
        CreateInventory();
    }

    template <class M>
    M& CreateManager(const std::string& name) {
        return loop().CreateObject(name).AddComponent<M>();
    }
    void CreateFeatureManagers() {
        CreateManager<BasicCardSaveManager>("BasicCardSaveManager");
        CreateManager<PrizeCardSaveManager>("PrizeCardSaveManager");
        CreateManager<LuckySlotsSaveManager>("LuckySlotsSaveManager");
        CreateManager<LuckySpinSaveManager>("LuckySpinSaveManager");
        CreateManager<AdjoeSaveManager>("AdjoeSaveManager");
    }

    // Hands in the player's save object and lets the managers load.
    void HandIn(SaveObject save) {
        SaveManager::instance()->LoadSaveFromServer(std::move(save));
        host().RunFrames(5);
    }
    // Everything for a player with `save`, loaded.
    void LoadAll(SaveObject save = SaveObject::CreateNew(), Config config = TestConfig()) {
        CreateServices(std::move(config));
        CreateFeatureManagers();
        HandIn(std::move(save));
    }

    // A later load of the feature managers in the same run: the old ones go, new ones load.
    void ReloadFeatureManagers() {
        for (const char* name :
             {"BasicCardSaveManager", "PrizeCardSaveManager", "LuckySlotsSaveManager",
              "LuckySpinSaveManager", "AdjoeSaveManager"}) {
            if (HostObject* object = loop().Find(name)) {
                object->Destroy();
            }
        }
        host().RunFrames(1);
        CreateFeatureManagers();
        host().RunFrames(5);
    }

    static SaveObject& Saved() { return *SaveManager::instance()->saveObject(); }
    static std::int32_t Count(Currency currency) {
        return InventoryManager::instance()->GetCount(currency);
    }
};

}  // namespace pw::testing
