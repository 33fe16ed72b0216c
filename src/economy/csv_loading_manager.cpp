/*
 * Starts a loader routine for each table, then checks once a frame whether all have reported back,
 * and builds the configuration from the shared table cache when they have. The loader callbacks
 * only move a counter or set a flag; the rows themselves travel through CSVLoader::loadedCsv.
 */
#include "economy/csv_loading_manager.h"

#include <string>
#include <utility>

#include "economy/csv_loader.h"
#include "host/log.h"

namespace pw {

void CsvLoadingManager::OnCreated() {
    StartRoutine(LoadConfiguration());
}

void CsvLoadingManager::UseConfiguration(Config built,
                                         std::vector<std::int32_t> adJoePermissionRewards) {
    // Stopping comes first, so that a load still under way cannot reach BuildConfiguration later
    // and overwrite the configuration given here.
    StopAllRoutines();
    config = std::move(built);
    AdJoePermissionRewards = std::move(adJoePermissionRewards);
    loadingFinished = true;
}

FrameRoutine CsvLoadingManager::LoadConfiguration() {
    co_await EndOfFrame{};
    for (const std::string_view sheet : sheetsToParse) {
        // A table found nowhere still counts, since its callback gets an empty list, but it is
        // absent from the cache that BuildConfiguration reads.
        StartRoutine(CSVLoader::LoadMultipleAsync(
            std::string(sheet), [this](const std::vector<CSVData>&) { ++loadedSheets_; },
            [this] { sheetFailed_ = true; }));
    }
    // A table whose loader failed has been logged there, and the count can no longer be met.
    while (!sheetFailed_) {
        if (loadedSheets_ == sheetsToParse.size()) {
            BuildConfiguration();
            co_return;
        }
        co_await EndOfFrame{};
    }
}

void CsvLoadingManager::BuildConfiguration() {
    ConfigBuild build = ConfigBuilder::Build(CSVLoader::loadedCsv);
    for (const auto& line : build.loggedErrors) {
        Log::Error(line);
    }
    if (!build.ok()) {
        Log::Error(build.error);
        return;
    }
    config = std::move(build.config);
    AdJoePermissionRewards = std::move(build.adJoePermissionRewards);
    // Set last, so whoever sees it true finds both fields filled; a failed build returns earlier
    // and leaves them untouched.
    loadingFinished = true;
}

}  // namespace pw
