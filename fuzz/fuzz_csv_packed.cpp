// Packed tables: any bytes, including invalid UTF-8 and cut-off separators, either load or give
// an error value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "economy/csv_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = pw::CSVLoader::ParseBinary(text);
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
    return 0;
}
