#include "economy/csv_loader.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "economy/csv_splitter.h"

namespace pw {

namespace {

void SplitAt(std::string_view text, std::string_view separator,
             std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    for (auto hit = text.find(separator); hit != std::string_view::npos;
         hit = text.find(separator, start)) {
        out.push_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    out.push_back(text.substr(start));
}

std::string Quoted(std::string_view name) {
    std::string out = "\"";
    out += name;
    out += '"';
    return out;
}

}  // namespace

CsvResult<std::vector<CSVData>> CSVLoader::ParseBinary(std::string_view text) {
    using Result = CsvResult<std::vector<CSVData>>;
    std::vector<std::string_view> lines;
    SplitAt(text, LineSeparator, lines);

    std::vector<std::string_view> header;
    SplitAt(lines.front(), EntrySeparator, header);
    // Unnamed columns are padding that no reader can address.
    std::vector<std::size_t> columns;
    std::unordered_set<std::string_view> seen;
    for (std::size_t j = 0; j < header.size(); ++j) {
        if (header[j].empty()) {
            continue;
        }
        if (!seen.insert(header[j]).second) {
            return Result::Fail("packed table: column " + Quoted(header[j]) +
                                " appears twice in the header");
        }
        columns.push_back(j);
    }

    std::vector<CSVData> rows;
    std::vector<std::string_view> cells;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        SplitAt(lines[i], EntrySeparator, cells);
        CSVData row;
        row.Reserve(columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::size_t j = columns[k];
            if (j >= cells.size()) {
                // A cut-off row would otherwise shift or invent values.
                return Result::Fail("packed table: line " + std::to_string(i + 1) + " has " +
                                    std::to_string(cells.size()) + " cells but column " +
                                    Quoted(header[j]) + " is number " + std::to_string(j + 1));
            }
            const std::string_view cell = cells[j];
            // Without a previous row the marker can only be the cell's own text.
            if (cell == RepeatString && !rows.empty()) {
                row.Append(std::string(header[j]), rows.back().cells_[k].second);
            } else {
                row.Append(std::string(header[j]), std::string(cell));
            }
        }
        rows.push_back(std::move(row));
    }
    return Result::Ok(std::move(rows));
}

std::vector<CSVData> CSVLoader::ParseCsv(std::string_view text) {
    const std::string clean = CSVSplitter::RemoveCarriageReturns(text);
    std::vector<std::string_view> lines;
    CSVSplitter::SplitLines(clean, lines);
    std::vector<CSVData> rows;
    if (lines.size() < 2) {
        return rows;
    }

    std::vector<std::string_view> fields;
    CSVSplitter::SplitFields(lines.front(), fields);
    const std::vector<std::string> names(fields.begin(), fields.end());
    std::unordered_set<std::string_view> distinct(fields.begin(), fields.end());
    const bool namesDistinct = distinct.size() == names.size();

    rows.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        CSVSplitter::SplitFields(lines[i], fields);
        if (fields.empty() || fields.front().empty()) {
            continue;
        }
        const std::size_t count = std::min(names.size(), fields.size());
        CSVData row;
        row.Reserve(count);
        for (std::size_t j = 0; j < count; ++j) {
            std::string cell(CSVSplitter::Trim(fields[j]));
            if (namesDistinct) {
                row.Append(names[j], std::move(cell));
            } else {
                row.Set(names[j], std::move(cell));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<CSVData>& CSVLoader::Store(std::string_view path, std::vector<CSVData> rows) {
    auto it = loadedCsv.find(path);
    if (it == loadedCsv.end()) {
        it = loadedCsv.emplace(std::string(path), std::move(rows)).first;
    } else {
        it->second = std::move(rows);
    }
    return it->second;
}

const std::vector<CSVData>* CSVLoader::GetCsvSheet(std::string_view path) {
    const auto it = loadedCsv.find(path);
    return it == loadedCsv.end() ? nullptr : &it->second;
}

}  // namespace pw
