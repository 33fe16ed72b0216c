// Comma-separated tables and their packing: any bytes, including invalid UTF-8 and unbalanced
// quotes, must parse without faults, and whatever the exporter accepts must load back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "economy/csv_exporter.h"
#include "economy/csv_loader.h"
#include "economy/csv_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto rows = pw::CSVLoader::ParseCsv(text);
    for (const auto& row : rows) {
        for (const auto& cell : row.Cells()) {
            if (cell.second.size() > size) {
                std::abort();
            }
        }
    }

    // The pieces of a split and the separators between them are the whole text again.
    const auto lines = pw::CSVSplitter::SplitLines(text);
    std::size_t total = lines.size() - 1;
    for (const auto line : lines) {
        total += line.size();
        std::size_t fieldTotal = 0;
        const auto fields = pw::CSVSplitter::SplitFields(line);
        for (const auto field : fields) {
            fieldTotal += field.size();
        }
        if (fieldTotal + fields.size() - 1 != line.size()) {
            std::abort();
        }
    }
    if (total != size) {
        std::abort();
    }

    const auto packed = pw::CSVExporter::Pack(text);
    if (packed.ok() && !pw::CSVLoader::ParseBinary(packed.value).ok()) {
        std::abort();
    }
    return 0;
}
