// Comma-separated tables and their packing: any bytes, including invalid UTF-8 and unbalanced
// quotes, must parse without faults, and whatever the exporter accepts must load back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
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

    // Reading row by row with notes gives the same rows, and every note names a line that exists.
    std::size_t read = 0;
    const std::size_t lineCount = pw::CSVSplitter::Count(text, '\n') + 1;
    pw::CSVLoader::ReadCsv(
        text,
        [&](const pw::CSVLoader::Names& names, std::span<const std::string_view> cells) {
            if (read >= rows.size() || cells.size() > names.size() ||
                rows[read].Count() != cells.size()) {
                std::abort();
            }
            for (std::size_t k = 0; k < cells.size(); ++k) {
                if (rows[read].Value(k) != cells[k] || rows[read].Name(k) != names[k]) {
                    std::abort();
                }
            }
            ++read;
        },
        [&](const pw::TableLineNote& note) {
            if (note.line < 1 || note.line > lineCount || note.row > read + 1 ||
                note.message.empty()) {
                std::abort();
            }
        });
    if (read != rows.size()) {
        std::abort();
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
