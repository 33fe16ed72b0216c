#pragma once

// Any bytes as the ten game tables: pieces cut at each 0x1E byte, read in the packed format when
// a piece holds a line separator and comma-separated otherwise; a piece that does not parse is a
// table that did not load.
#include <string_view>

#include "economy/config_builder.h"
#include "economy/csv_loader.h"

namespace pw::fuzzing {

inline ConfigBuilder::Tables SplitIntoTables(std::string_view text) {
    ConfigBuilder::Tables tables;
    for (const std::string_view sheet : ConfigBuilder::Sheets) {
        const auto cut = text.find('\x1e');
        const std::string_view piece = text.substr(0, cut);
        if (piece.find(CSVLoader::LineSeparator) != std::string_view::npos) {
            auto packed = CSVLoader::ParseBinary(piece);
            if (packed.ok()) {
                tables.emplace(sheet, std::move(packed.value));
            }
        } else if (!piece.empty()) {
            tables.emplace(sheet, CSVLoader::ParseCsv(piece));
        }
        if (cut == std::string_view::npos) {
            break;
        }
        text.remove_prefix(cut + 1);
    }
    return tables;
}

}  // namespace pw::fuzzing
