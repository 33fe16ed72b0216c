/*
 * Reads packed and comma-separated tables into rows and caches them by path. ReadBinary and
 * ReadCsv walk a text line by line and hand a row's cells to a sink as views, reporting odd lines
 * to an optional note callback. ParseBinary and ParseCsv first copy the text into a sheet and pass
 * RowCollector as the sink, which turns the views into offsets in that sheet. LoadMultipleAsync
 * tries the packed resource, then a file in the working directory, then the plain resource, and
 * stores what it parsed where GetCsvSheet finds it.
 */
#include "economy/csv_loader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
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

// Gives one piece more than there are separators, empty pieces included: "1|2|" split at "|" gives
// "1", "2" and "". So out has at least one entry, which ReadBinary relies on when it looks at the
// last cell. The pieces are views into text.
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
    // Shared by the caller, the worker's task and the posted function, so it outlives whichever
    // finishes first.
    auto request = std::make_shared<ResourceRequest>();
    // Called before the task is queued, so that the matching EndAsyncIo on the worker cannot come
    // first.
    loop.BeginAsyncIo();
    loop.workers().Enqueue([&loop, request, path = std::move(path)] {
        std::optional<std::string> text;
        std::error_code ec;
        // With an error code this overload reports failure as false instead of throwing on the
        // worker.
        if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                // An empty file gives an empty string rather than no text, so the caller takes it
                // as found and does not look further.
                text.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        // The worker does not touch the request itself; its fields are set in the function posted
        // to the loop. The lambda is mutable so that the text can be moved out of it.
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

std::string TableLineNote::Text() const {
    return "line " + std::to_string(line) + ": " + message;
}

namespace {

// Counts matches that do not overlap, as the search goes on behind the match just found.
std::size_t Occurrences(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

std::string QuotedList(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // Three names read as "A", "B" and "C"; two are joined by "and" alone.
            out += i + 1 == names.size() ? " and " : ", ";
        }
        out += Quoted(names[i]);
    }
    return out;
}

std::string Cells(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " cell" : " cells");
}

std::string Columns(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " column" : " columns");
}

TableLineNote ShortRowNote(std::size_t line, std::size_t row, std::size_t cells,
                           std::size_t columns, std::vector<std::string> missing) {
    TableLineNote note{TableLineNote::Kind::ShortRow, line, row, std::move(missing), {}};
    note.message = "the row is short: " + Cells(cells) + " for " + Columns(columns);
    // The list can be empty for a short row: with the header A,B,A and the cells 1,2 both names
    // have a value, and just the repeated column is missing.
    if (!note.columns.empty()) {
        note.message += "; " + QuotedList(note.columns) +
                        (note.columns.size() == 1 ? " is" : " are") + " left out";
    }
    return note;
}

TableLineNote LongRowNote(std::size_t line, std::size_t row, std::size_t cells, std::size_t columns,
                          std::size_t dropped) {
    TableLineNote note{TableLineNote::Kind::LongRow, line, row, {}, {}};
    note.message =
        "the row has " + Cells(cells) + " for " + Columns(columns) + "; " +
        (dropped == 1 ? "the extra cell is" : std::to_string(dropped) + " extra cells are") +
        " dropped";
    return note;
}

TableLineNote SkippedNote(std::size_t line, bool empty) {
    // The row number is 0 because no row comes from this line.
    return {TableLineNote::Kind::Skipped,
            line,
            0,
            {},
            empty ? "the line is empty and is skipped"
                  : "the first cell is empty, so the line is skipped"};
}

// Rows that share one sheet whose text the cells point into: the table's names, and the places
// of all rows' cells one after another. `lines` bounds the rows, so nothing grows on the way.
CSVLoader::RowSink RowCollector(const std::shared_ptr<CSVData::Sheet>& sheet,
                                std::vector<CSVData>& rows, std::size_t lines) {
    rows.reserve(lines);
    // The sink refers to the caller's sheet and rows, so both have to outlive it.
    return [&sheet, &rows, lines](const CSVLoader::Names& names,
                                  std::span<const std::string_view> cells) {
        // The names are copied with the first row and shared by the rows after it.
        if (sheet->names.empty()) {
            sheet->names = names;
            sheet->cells.reserve(lines * names.size());
        }
        const std::size_t first = sheet->cells.size();
        // The offsets hold only if the reader was given sheet->text itself and the text does not
        // change while it reads; views into another string would give meaningless distances.
        const char* const base = sheet->text.data();
        for (const auto cell : cells) {
            sheet->cells.push_back({static_cast<std::size_t>(cell.data() - base), cell.size()});
        }
        // The row records its own cell count, so a short row ends early and its missing columns
        // count as absent, not as empty.
        rows.emplace_back(sheet, first, cells.size());
    };
}

}  // namespace

// Returns an empty string on success and the error text otherwise. Rows before a bad line have
// already reached the sink by then, so a caller that wants the whole table or nothing has to drop
// them itself.
std::string CSVLoader::ReadBinary(std::string_view text, const RowSink& sink,
                                  const NoteSink& note) {
    const auto firstBreak = text.find(LineSeparator);
    const std::string_view headerLine = text.substr(0, firstBreak);
    if (firstBreak == std::string_view::npos && !text.empty() && note) {
        note({TableLineNote::Kind::NoLineSeparator,
              1,
              0,
              {},
              "no line separator (U+2588) anywhere: the whole text reads as the header, so the "
              "table has no rows"});
    }

    std::vector<std::string_view> header;
    SplitAt(headerLine, EntrySeparator, header);
    // Unnamed columns are padding that no reader can address.
    std::vector<std::size_t> columns;
    Names names;
    std::unordered_set<std::string_view> seen;
    for (std::size_t j = 0; j < header.size(); ++j) {
        if (header[j].empty()) {
            continue;
        }
        // A repeated name is an error here, whereas ReadCsv accepts it and lets the later cell
        // win.
        if (!seen.insert(header[j]).second) {
            return "packed table: column " + Quoted(header[j]) + " appears twice in the header";
        }
        // Keeps the position in the line, since unnamed columns are left out: the header "A||B"
        // gives positions 0 and 2.
        columns.push_back(j);
        names.emplace_back(header[j]);
    }
    // Checked after the header loop, so a repeated name is reported even when the table has no
    // rows.
    if (firstBreak == std::string_view::npos) {
        return {};
    }

    std::vector<std::string_view> cells;
    std::vector<std::string_view> values(columns.size());
    std::vector<std::string_view> previous(columns.size());
    std::size_t rows = 0;
    std::size_t start = firstBreak + LineSeparator.size();
    for (std::size_t lineNumber = 2;; ++lineNumber) {
        const auto stop = text.find(LineSeparator, start);
        const bool last = stop == std::string_view::npos;
        const std::string_view line =
            text.substr(start, last ? std::string_view::npos : stop - start);
        if (line.empty()) {
            // What follows the last separator is no line.
            if (last) {
                break;
            }
            if (note) {
                note(SkippedNote(lineNumber, true));
            }
            start = stop + LineSeparator.size();
            continue;
        }
        SplitAt(line, EntrySeparator, cells);
        std::vector<std::string> repeatedFirst;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::size_t j = columns[k];
            // With the header "A|B" the line "1" has one cell and fails, while "1|" has a second,
            // empty one and passes.
            if (j >= cells.size()) {
                // A cut-off row would otherwise shift or invent values.
                return "packed table: line " + std::to_string(lineNumber) + " has " +
                       std::to_string(cells.size()) + " cells but column " + Quoted(header[j]) +
                       " is number " + std::to_string(j + 1);
            }
            const std::string_view cell = cells[j];
            // Without a previous row the marker can only be the cell's own text.
            if (cell == RepeatString && rows > 0) {
                // The previous row holds resolved values, so markers can follow one another: x and
                // two markers below it read as x three times.
                values[k] = previous[k];
            } else {
                values[k] = cell;
                if (cell == RepeatString && note) {
                    repeatedFirst.emplace_back(header[j]);
                }
            }
        }
        ++rows;
        if (note) {
            // Every row line ends with an entry separator, so its last piece is empty.
            std::size_t dropped = 0;
            // Counts the pieces with text that have no named column. For the header "A||B" the
            // line "1|x|2|" drops x, and the note speaks of 3 cells for 2 columns, leaving out the
            // empty last piece.
            for (std::size_t j = 0; j < cells.size(); ++j) {
                const bool named = j < header.size() && !header[j].empty();
                dropped += !named && !cells[j].empty() ? 1 : 0;
            }
            if (dropped > 0) {
                note(LongRowNote(lineNumber, rows, cells.size() - (cells.back().empty() ? 1 : 0),
                                 columns.size(), dropped));
            }
            if (!repeatedFirst.empty()) {
                note({TableLineNote::Kind::RepeatWithoutRow, lineNumber, rows, repeatedFirst,
                      "the repeat marker \u2248 has no row above it and stays as written"});
            }
        }
        sink(names, values);
        // The row just sent becomes the one that markers copy from. The older buffer comes back as
        // values and is overwritten column by column before it is sent again.
        std::swap(values, previous);
        // A last line without a closing separator still counts as a row; the loop ends after it.
        if (last) {
            break;
        }
        start = stop + LineSeparator.size();
    }
    return {};
}

CsvResult<std::vector<CSVData>> CSVLoader::ParseBinary(std::string_view text) {
    using Result = CsvResult<std::vector<CSVData>>;
    auto sheet = std::make_shared<CSVData::Sheet>();
    // The reader gets this copy and not the argument, so the cells it reports lie in the sheet
    // that the rows keep alive.
    sheet->text = text;
    std::vector<CSVData> rows;
    std::string error =
        ReadBinary(sheet->text, RowCollector(sheet, rows, Occurrences(text, LineSeparator)));
    if (!error.empty()) {
        // The rows collected before the error are dropped, so a damaged table does not load in
        // part.
        return Result::Fail(std::move(error));
    }
    return Result::Ok(std::move(rows));
}

void CSVLoader::ReadCsv(std::string_view text, const RowSink& sink, const NoteSink& note) {
    // With carriage returns present the cells are views into this local copy, so a sink must not
    // keep them after the call.
    std::string cleaned;
    if (text.find('\r') != std::string_view::npos) {
        cleaned = CSVSplitter::RemoveCarriageReturns(text);
        text = cleaned;
    }
    // Decided for the whole text up front, as a line that takes in several physical lines is
    // suspicious only if some quote stays open.
    const bool oddQuotes = (CSVSplitter::Count(text, '"') % 2) != 0;

    Names names;
    // Column j of a line fills names[slot[j]]; a repeated header name shares the slot of its
    // first appearance, and the later cell wins.
    std::vector<std::size_t> slot;
    // How many names the first j cells fill, since a repeated name adds none.
    std::vector<std::size_t> filled;

    std::vector<std::string_view> fields;
    std::vector<std::string_view> cells;
    std::size_t index = 0;       // logical line, 0 the header
    std::size_t lineNumber = 1;  // physical line where it starts
    std::size_t rows = 0;
    const char* const end = text.data() + text.size();
    CSVSplitter::ForEachPiece(text, '\n', [&](std::string_view line) {
        // A line feed inside a line is always inside quotes, so a line without quotes has none.
        const std::size_t quotes = CSVSplitter::Count(line, '"');
        const std::size_t thisLine = lineNumber;
        const std::size_t breaks = quotes == 0 ? 0 : CSVSplitter::Count(line, '\n');
        lineNumber += breaks + 1;
        const bool isHeader = index++ == 0;
        if (note && oddQuotes && breaks > 0) {
            note({TableLineNote::Kind::Quotes,
                  thisLine,
                  0,
                  {},
                  "lines " + std::to_string(thisLine) + "-" + std::to_string(thisLine + breaks) +
                      " read as one line: the file has an odd number of double quotes, so one "
                      "is never closed"});
        }
        fields.clear();
        CSVSplitter::ForEachPiece(
            line, ',', [&fields](std::string_view field) { fields.push_back(field); },
            quotes % 2 != 0);
        if (note && quotes % 2 != 0) {
            note({TableLineNote::Kind::Quotes,
                  thisLine,
                  0,
                  {},
                  "the line has an odd number of double quotes, so its cells do not split where "
                  "the commas are"});
        }
        if (isHeader) {
            for (const auto field : fields) {
                // Names are compared and stored as written, without the trimming that data cells
                // get below.
                const auto known = std::find(names.begin(), names.end(), field);
                if (known == names.end()) {
                    slot.push_back(names.size());
                    names.emplace_back(field);
                } else {
                    slot.push_back(static_cast<std::size_t>(known - names.begin()));
                    if (note) {
                        note({TableLineNote::Kind::DuplicateColumn,
                              thisLine,
                              0,
                              {std::string(field)},
                              "the column " + Quoted(field) +
                                  " appears twice in the header; the later cell wins"});
                    }
                }
                // The header A,B,A gives the slots 0, 1, 0 and the filled counts 1, 2, 2.
                filled.push_back(names.size());
            }
            return;
        }
        // Reading goes on with the next line, whereas CSVExporter::Pack ends the table at an empty
        // first cell.
        if (fields.front().empty()) {
            // The empty piece after the last line feed is the file's end, not a line.
            if (note && !(line.empty() && line.data() + line.size() == end)) {
                note(SkippedNote(thisLine, line.empty()));
            }
            return;
        }
        const std::size_t count = std::min(slot.size(), fields.size());
        // The row is as wide as the names its cells reach, so a short row leaves the later columns
        // out instead of adding empty ones.
        const std::size_t width = count == 0 ? 0 : filled[count - 1];
        cells.assign(width, {});
        for (std::size_t j = 0; j < count; ++j) {
            // With the header A,B,A the cells 1,2,3 give A = 3 and B = 2; the shorter 1,2 leaves A
            // = 1. Each slot below width is filled at least once, so no cell stays a view of
            // nothing.
            cells[slot[j]] = CSVSplitter::Trim(fields[j]);
        }
        ++rows;
        if (note && fields.size() < slot.size()) {
            // Slots are handed out in order of first appearance, so the names a short row does not
            // reach are those from width on.
            note(ShortRowNote(thisLine, rows, fields.size(), slot.size(),
                              {names.begin() + static_cast<std::ptrdiff_t>(width), names.end()}));
        } else if (note && fields.size() > slot.size()) {
            note(LongRowNote(thisLine, rows, fields.size(), slot.size(),
                             fields.size() - slot.size()));
        }
        sink(names, cells);
    });
}

std::vector<CSVData> CSVLoader::ParseCsv(std::string_view text) {
    auto sheet = std::make_shared<CSVData::Sheet>();
    sheet->text = text;
    // Cleaned in place, so the reader finds nothing to copy and its cells lie in the sheet.
    CSVSplitter::RemoveCarriageReturns(sheet->text);
    std::vector<CSVData> rows;
    // The number of line feeds plus one is an upper bound for the rows: the header, skipped lines
    // and quoted line feeds make the real number smaller.
    ReadCsv(sheet->text, RowCollector(sheet, rows, CSVSplitter::Count(text, '\n') + 1));
    return rows;
}

// Two loads of one path can both miss the cache before either is done. The later one then replaces
// the rows inside the existing entry, and references to the earlier rows end there.
const std::vector<CSVData>& CSVLoader::Store(std::string_view path, std::vector<CSVData> rows) {
    auto it = loadedCsv.find(path);
    if (it == loadedCsv.end()) {
        it = loadedCsv.emplace(std::string(path), std::move(rows)).first;
    } else {
        it->second = std::move(rows);
    }
    return it->second;
}

// Left in place, the mark would become part of the first column's name, and looking that column up
// by its plain name would find nothing.
std::string_view CSVLoader::StripByteOrderMark(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

// The path and the callbacks are taken by value, so the coroutine keeps its own copies while it is
// suspended. A packed table that does not parse is logged and ends in failed, if given, with no
// attempt at the plain text; callback is not called then.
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
    // The wait above can end on progress alone, so the text is not looked at until isDone is set.
    while (!request->isDone) {
        co_await EndOfFrame{};
    }
    if (request->text) {
        auto parsed = ParseBinary(StripByteOrderMark(*request->text));
        // The rows hold their own copy of the text in the sheet, so the request can go before the
        // callback runs. It has to stay until the parse is over, which reads a view of its text.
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

    // The path is copied, not moved, as the plain resource and the cache entry below still need
    // it.
    request = ReadWorkingDirectoryFileAsync(loop, path);
    {
        // isDone is enough here: the posted function sets it together with the text, so no second
        // wait follows.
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
            // With no source found the callback gets an empty table. Nothing is cached, so a later
            // call searches again.
            callback({});
            co_return;
        }
    }
    auto rows = ParseCsv(StripByteOrderMark(*request->text));
    request.reset();
    callback(Store(path, std::move(rows)));
}

// Looks in the cache and does not start a load. A null pointer means that nothing is stored for
// the path, while a stored table without rows gives a pointer to an empty list.
const std::vector<CSVData>* CSVLoader::GetCsvSheet(std::string_view path) {
    const auto it = loadedCsv.find(path);
    return it == loadedCsv.end() ? nullptr : &it->second;
}

}  // namespace pw
