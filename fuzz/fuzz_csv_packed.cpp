// Packed tables: any bytes, including invalid UTF-8 and cut-off separators, either load or give
// an error value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "economy/csv_loader.h"

// Parses the same bytes twice, first as a whole with ParseBinary and then row by row with
// ReadBinary, and aborts where the two disagree, which a fuzzer reports as a crash. The whole
// parse has to come first because the row callback compares against its result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = pw::CSVLoader::ParseBinary(text);
    // A failure must carry a reason and no rows, so the loop below has nothing to visit after one.
    if (!result.ok() && (result.error.empty() || !result.value.empty())) {
        std::abort();
    }
    for (const auto& row : result.value) {
        for (const auto& cell : row.Cells()) {
            if (cell.first.empty()) {
                std::abort();
            }
        }
    }

    // Reading row by row with notes gives the same rows, and every note names a line that exists.
    std::size_t rows = 0;
    // Starts at 1 because n separators make n + 1 lines; text without a separator is one line.
    std::size_t lines = 1;
    for (auto at = text.find(pw::CSVLoader::LineSeparator); at != std::string_view::npos;
         at = text.find(pw::CSVLoader::LineSeparator, at + 1)) {
        ++lines;
    }
    const std::string error = pw::CSVLoader::ReadBinary(
        text,
        [&](const pw::CSVLoader::Names& names, std::span<const std::string_view> cells) {
            if (!result.ok()) {
                ++rows;
                return;
            }
            if (rows >= result.value.size() || cells.size() > names.size() ||
                result.value[rows].Count() != cells.size()) {
                std::abort();
            }
            for (std::size_t k = 0; k < cells.size(); ++k) {
                if (result.value[rows].Value(k) != cells[k]) {
                    std::abort();
                }
            }
            ++rows;
        },
        [&](const pw::TableLineNote& note) {
            // A note may concern the row still being read: with 2 rows counted, row 3 passes and
            // row 4 aborts.
            if (note.line < 1 || note.line > lines || note.row > rows + 1 || note.message.empty()) {
                std::abort();
            }
        });
    // Rows are compared only on success, as the reader may deliver some before it meets the error.
    if (error != result.error || (result.ok() && rows != result.value.size())) {
        std::abort();
    }
    return 0;
}
