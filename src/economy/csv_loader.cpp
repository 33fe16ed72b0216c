#include "economy/csv_loader.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "economy/csv_splitter.h"
#include "host/frame_loop.h"
#include "host/log.h"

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

// The file `path` relative to the working directory, read on a worker; none when there is no
// such file.
std::shared_ptr<const ResourceRequest> ReadWorkingDirectoryFileAsync(FrameLoop& loop,
                                                                     std::string path) {
    auto request = std::make_shared<ResourceRequest>();
    loop.BeginAsyncIo();
    loop.workers().Enqueue([&loop, request, path = std::move(path)] {
        std::optional<std::string> text;
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                text.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        loop.PostFromAnyThread([request, text = std::move(text)]() mutable {
            request->text = std::move(text);
            request->progress = 1;
            request->isDone = true;
        });
        loop.EndAsyncIo();
    });
    return request;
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

std::string_view CSVLoader::StripByteOrderMark(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

FrameRoutine CSVLoader::LoadMultipleAsync(std::string path, SheetCallback callback,
                                          std::function<void()> failed) {
    if (const auto* cached = GetCsvSheet(path)) {
        callback(*cached);
        co_return;
    }
    FrameLoop& loop = FrameLoop::Current();

    auto request = loop.LoadTextAsync(path + "Binary");
    {
        // Named, and holding no owner: g++ 12 destroys a co_await operand's temporaries twice.
        Until read{[r = request.get()] { return r->isDone || r->progress >= 1.0f; }};
        co_await read;
    }
    while (!request->isDone) {
        co_await EndOfFrame{};
    }
    if (request->text) {
        auto parsed = ParseBinary(StripByteOrderMark(*request->text));
        request.reset();
        if (!parsed) {
            Log::Error("Table " + Quoted(path) + " cannot be loaded from " +
                       Quoted(path + "Binary") + ": " + parsed.error);
            if (failed) {
                failed();
            }
            co_return;
        }
        // Cached before the callback, so a callback that looks the table up finds it.
        callback(Store(path, std::move(parsed.value)));
        co_return;
    }

    request = ReadWorkingDirectoryFileAsync(loop, path);
    {
        Until read{[r = request.get()] { return r->isDone; }};
        co_await read;
    }
    if (!request->text) {
        request = loop.LoadTextAsync(path);
        {
            Until read{[r = request.get()] { return r->isDone || r->progress >= 1.0f; }};
            co_await read;
        }
        while (!request->isDone) {
            co_await EndOfFrame{};
        }
        if (!request->text) {
            callback({});
            co_return;
        }
    }
    auto rows = ParseCsv(StripByteOrderMark(*request->text));
    request.reset();
    callback(Store(path, std::move(rows)));
}

const std::vector<CSVData>* CSVLoader::GetCsvSheet(std::string_view path) {
    const auto it = loadedCsv.find(path);
    return it == loadedCsv.end() ? nullptr : &it->second;
}

}  // namespace pw
