// The configuration build: any bytes, split into the ten tables at each 0x1E byte, parsed in the
// packed format when a piece holds a line separator and comma-separated otherwise, must build or
// give an error value, and a finished build must be self-consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "economy/config_builder.h"
#include "economy/csv_loader.h"
#include "split_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pw::ConfigBuilder::Tables tables =
        pw::fuzzing::SplitIntoTables(std::string_view(reinterpret_cast<const char*>(data), size));

    const pw::ConfigBuild build = pw::ConfigBuilder::Build(tables);
    if (build.ok() != build.error.empty() || build.loggedErrors.size() % 2 != 0) {
        std::abort();
    }
    if (!build.ok()) {
        return 0;
    }
    const pw::Config& config = build.config;
    if (config.cardTiers.empty() || config.maxPrizeUnits != config.cardTiers.back().maxUnits) {
        std::abort();
    }
    for (const auto* rewards : {&config.basicCardRewards, &config.luckySlotsRewards}) {
        for (const auto& reward : *rewards) {
            const auto item = build.items.find(reward.item.nameId);
            if (item == build.items.end() || item->second != reward.item) {
                std::abort();
            }
        }
    }
    return 0;
}
