/*
 * Packs comma-separated lines into the text that CSVLoader::ReadBinary reads. The header line
 * decides which source columns are kept; the data lines are then written cell by cell, with a
 * marker in place of a value equal to the one above. What is remembered per column has to match
 * what the loader would hold for the row above, or a marker would read back as another value.
 */
#include "economy/csv_exporter.h"

#include <cstddef>
#include <unordered_set>

#include "economy/csv_loader.h"
#include "economy/csv_splitter.h"

namespace pw {

namespace {

bool HasSeparator(std::string_view text) {
    return text.find(CSVLoader::EntrySeparator) != std::string_view::npos ||
           text.find(CSVLoader::LineSeparator) != std::string_view::npos;
}

// A kept column: its position in the source line, and the last value written, which a repeat
// marker would stand for.
struct Column {
    std::size_t index;
    std::string name;
    std::string remembered;
};

}  // namespace

std::string CSVExporter::OutputPath(std::string_view worksheetName) {
    std::string path = "Data/";
    path += worksheetName;
    path += "Binary";
    return path;
}

CsvResult<std::string> CSVExporter::Pack(std::string_view csvText) {
    // The lines are views into this string, so it has to live until the packed text is built.
    const std::string clean = CSVSplitter::RemoveCarriageReturns(csvText);
    return Pack(CSVSplitter::SplitLines(clean));
}

CsvResult<std::string> CSVExporter::Pack(const std::vector<std::string_view>& lines) {
    using Result = CsvResult<std::string>;
    std::vector<Column> columns;
    std::vector<std::string_view> fields;
    if (!lines.empty()) {
        CSVSplitter::SplitFields(lines.front(), fields);
    }
    std::unordered_set<std::string_view> seen;
    for (std::size_t j = 0; j < fields.size(); ++j) {
        const std::string_view name = CSVSplitter::Trim(fields[j]);
        if (name.empty()) {
            break;
        }
        // Skipped before the duplicate check, so comment columns may share a name. The source
        // index is kept: "A,*note,B" gives columns 0 and 2.
        if (name.front() == '*') {
            continue;
        }
        if (HasSeparator(name)) {
            return Result::Fail("export: column name \"" + std::string(name) +
                                "\" contains a table separator");
        }
        if (!seen.insert(name).second) {
            return Result::Fail("export: column \"" + std::string(name) + "\" appears twice");
        }
        columns.push_back(Column{j, std::string(name), {}});
    }

    std::string out;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k > 0) {
            out += CSVLoader::EntrySeparator;
        }
        out += columns[k].name;
    }
    out += CSVLoader::LineSeparator;

    for (std::size_t i = 1; i < lines.size(); ++i) {
        CSVSplitter::SplitFields(lines[i], fields);
        // The table ends at the first such line. The cell is tested before trimming.
        if (fields.front().empty() || fields.front() == "NULL") {
            break;
        }
        const bool firstRow = i == 1;
        for (auto& column : columns) {
            const std::string_view cell =
                column.index < fields.size() ? CSVSplitter::Trim(fields[column.index]) : "";
            if (HasSeparator(cell)) {
                return Result::Fail("export: line " + std::to_string(i + 1) + ", column \"" +
                                    column.name + "\" contains a table separator");
            }
            if (cell.empty()) {
                // A missing cell is written empty too, so it must reset the memory as well.
                column.remembered.clear();
            } else if (!firstRow && cell == column.remembered) {
                out += CSVLoader::RepeatString;
            } else {
                // In the first row the loader has nothing above and keeps the marker as text;
                // further down it would copy the cell above.
                if (!firstRow && cell == CSVLoader::RepeatString) {
                    return Result::Fail("export: line " + std::to_string(i + 1) + ", column \"" +
                                        column.name +
                                        "\" is the repeat marker and would read as the cell above");
                }
                out += cell;
                column.remembered = cell;
            }
            // Closing the last cell too gives a row one empty piece more than its columns, so a
            // row of one empty cell is still not an empty line.
            out += CSVLoader::EntrySeparator;
        }
        out += CSVLoader::LineSeparator;
    }
    return Result::Ok(std::move(out));
}

}  // namespace pw
