// The table check: any bytes, split into the ten tables at each 0x1E byte (packed when a piece
// holds a line separator, comma-separated otherwise), must give a report whose verdict agrees
// with its problems and with the game's own build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "economy/config_builder.h"
#include "economy/csv_loader.h"
#include "economy/table_checker.h"
#include "split_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pw::TableChecker::Tables tables =
        pw::fuzzing::SplitIntoTables(std::string_view(reinterpret_cast<const char*>(data), size));

    const pw::TableSummary summary = pw::TableChecker::Check(tables);
    if (summary.ok() != summary.problems.empty()) {
        std::abort();
    }
    // Passing the check means the game starts with these tables.
    if (summary.ok() && !summary.configBuilt) {
        std::abort();
    }
    for (const auto& problem : summary.problems) {
        if (problem.message.empty() || problem.Text().empty() ||
            problem.lastRow < problem.firstRow) {
            std::abort();
        }
    }
    // Slices come tier by tier from tier 0, each within its own 16 rows.
    for (std::size_t i = 0; i < summary.slices.size(); ++i) {
        const auto& slice = summary.slices[i];
        const int first = static_cast<int>(i) * pw::TableChecker::kPrizesPerTier + 1;
        if (slice.tier != static_cast<std::int32_t>(i) || slice.firstRow != first ||
            slice.lastRow < slice.firstRow ||
            slice.lastRow >= first + pw::TableChecker::kPrizesPerTier) {
            std::abort();
        }
    }
    return 0;
}
