#pragma once

#include <string>

#include "core/core_fixture.h"
#include "economy/csv_loader.h"
#include "economy/csv_loading_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/local_file_path_assistant.h"
#include "persistence/player_profile_manager.h"
#include "persistence/save_manager.h"

namespace pw::testing {

// The services of a player's state on the headless host, offline, with the save file under the
// test's own folder.
class PersistenceFixture : public CoreFixture {
  protected:
    static constexpr const char* kPassphrase = "k3y-for-tests-only-0123456789a";

    void SetUp() override {
        CoreFixture::SetUp();
        SaveManager::isOnline = false;
        SaveManager::SetLocalCypher(kPassphrase);
    }
    void TearDown() override {
        if (host_) {
            LocalFilePathAssistant::WaitForWrites();
        }
        CoreFixture::TearDown();
        SaveManager::isOnline = true;
        SaveManager::SetLocalCypher("");
        CSVLoader::ClearCache();
    }

    // The configuration service with a ready (empty) configuration, the save manager and the
    // inventory and profile services, as the startup scene makes them.
    void StartServices() {
        loop()
            .CreateObject("CsvLoadingManager")
            .AddComponent<CsvLoadingManager>()
            .UseConfiguration({}, {});
        loop().CreateObject("SaveManager").AddComponent<SaveManager>();
        loop().CreateObject("InventoryManager").AddComponent<InventoryManager>();
        loop().CreateObject("PlayerProfileManager").AddComponent<PlayerProfileManager>();
    }
    SaveManager& saves() { return *SaveManager::instance(); }
    std::string SaveFilePath() const { return (dir_->path() / "data" / "mdata.dat").string(); }
    // What the save file holds now, or "" when it cannot be read.
    std::string FileText() {
        LocalFilePathAssistant::WaitForWrites();
        return LocalFilePathAssistant::LoadFile("mdata", FilePath::SaveFolder,
                                                std::string(kPassphrase))
            .value_or("");
    }
};

}  // namespace pw::testing
