#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/service_singleton.h"
#include "economy/config.h"
#include "economy/config_builder.h"

namespace pw {

// Loads the ten tables when created and builds the configuration from them. Every other
// service waits on `loadingFinished`; a table that is missing or broken is logged once and
// leaves it false.
class CsvLoadingManager : public ServiceSingleton<CsvLoadingManager> {
  public:
    static constexpr const std::array<std::string_view, 10>& sheetsToParse = ConfigBuilder::Sheets;

    Config config;
    bool loadingFinished = false;
    // The coins of each offerwall permission onboarding step.
    std::vector<std::int32_t> AdJoePermissionRewards;

    // Takes a configuration built elsewhere (a tool, a test) and stops loading the tables.
    void UseConfiguration(Config built, std::vector<std::int32_t> adJoePermissionRewards);

  protected:
    void OnCreated() override;

  private:
    FrameRoutine LoadConfiguration();
    void BuildConfiguration();

    std::size_t loadedSheets_ = 0;
    bool sheetFailed_ = false;
};

}  // namespace pw
