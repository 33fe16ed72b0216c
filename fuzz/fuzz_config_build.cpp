// The configuration build: any bytes, split into the ten tables at each 0x1E byte, parsed in the
// packed format when a piece holds a line separator and comma-separated otherwise, must build or
// give an error value, and a finished build must be self-consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "economy/config_builder.h"
#include "economy/csv_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    pw::ConfigBuilder::Tables tables;
    for (const std::string_view sheet : pw::ConfigBuilder::Sheets) {
        const auto cut = text.find('\x1e');
        const std::string_view piece = text.substr(0, cut);
        // A piece that does not parse is a table that did not load.
        if (piece.find(pw::CSVLoader::LineSeparator) != std::string_view::npos) {
            auto packed = pw::CSVLoader::ParseBinary(piece);
            if (packed.ok()) {
                tables.emplace(sheet, std::move(packed.value));
            }
        } else if (!piece.empty()) {
            tables.emplace(sheet, pw::CSVLoader::ParseCsv(piece));
        }
        if (cut == std::string_view::npos) {
            break;
        }
        text.remove_prefix(cut + 1);
    }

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
