#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "economy/config.h"
#include "economy/csv_data.h"
#include "economy/item_data.h"

namespace pw {

// What building the configuration from the loaded tables gives.
struct ConfigBuild {
    // The configuration, as far as the build got when it stopped.
    Config config;
    // The coins of each offerwall permission onboarding step.
    std::vector<std::int32_t> adJoePermissionRewards;
    // Every registered item of "Data/Items", by id.
    std::map<std::string, ItemData, std::less<>> items;
    // Lines to log at error level for rows that were dropped (an item id that repeats).
    std::vector<std::string> loggedErrors;
    // Rows of the reward and FTUE tables that were skipped without a message, with the reason;
    // the game ignores these, table tools show them.
    std::vector<std::string> skippedRows;
    // Why the build stopped, naming the table, the 1-based data row and the column; empty when
    // the build finished.
    std::string error;

    bool ok() const { return error.empty(); }
};

// Builds the configuration from the ten tables, as a plain function of their rows, so tools can
// do it without a frame loop. The tables are read in a fixed order and the first fault stops the
// build, except where a table skips or drops single rows.
class ConfigBuilder {
  public:
    using Tables = std::map<std::string, std::vector<CSVData>, std::less<>>;

    static constexpr std::string_view GeneralSheet = "Data/General";
    static constexpr std::string_view ItemsSheet = "Data/Items";
    static constexpr std::string_view CardTiersSheet = "Data/CardTiers";
    static constexpr std::string_view VictoryTypesSheet = "Data/VictoryTypes";
    static constexpr std::string_view BasicCardsSheet = "Data/BasicCards";
    static constexpr std::string_view LuckySlotsSheet = "Data/LuckySlots";
    static constexpr std::string_view BasicCardsFtueSheet = "Data/BasicCards_FTUE";
    static constexpr std::string_view LuckyCardCadenceSheet = "Data/LuckyCardCadence";
    static constexpr std::string_view LuckyCardCadenceFtueSheet = "Data/LuckyCardCadence_FTUE";
    static constexpr std::string_view AdJoePermissionRewardsSheet = "Data/AdJoePermissionRewards";

    // The ten tables, in the order they are loaded.
    static constexpr std::array<std::string_view, 10> Sheets{
        GeneralSheet,
        ItemsSheet,
        CardTiersSheet,
        VictoryTypesSheet,
        BasicCardsSheet,
        LuckySlotsSheet,
        BasicCardsFtueSheet,
        LuckyCardCadenceSheet,
        LuckyCardCadenceFtueSheet,
        AdJoePermissionRewardsSheet,
    };

    // A table that is not in `tables` counts as missing and stops the build.
    static ConfigBuild Build(const Tables& tables);
};

}  // namespace pw
