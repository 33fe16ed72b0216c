#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_data.h"
#include "economy/csv_result.h"
#include "host/routine.h"

namespace pw {

// A line that a table format skipped or cut short, or read differently from how it looks.
struct TableLineNote {
    enum class Kind {
        Skipped,          // no row: an empty line, or an empty first cell
        ShortRow,         // fewer cells than columns; `columns` are the ones left out
        LongRow,          // cells beyond the named columns, dropped
        Quotes,           // an odd number of double quotes moved the splits
        DuplicateColumn,  // a header name given twice; `columns` holds it
        NoLineSeparator,  // a packed text without a single line separator
        RepeatWithoutRow  // the repeat marker in the first row, kept as written
    };
    Kind kind = Kind::Skipped;
    std::size_t line = 0;  // 1-based, as an editor counts the file's lines; the header is 1
    std::size_t row = 0;   // 1-based data row the line became; 0 when it became none
    std::vector<std::string> columns;
    std::string message;

    // "line 7: ..."
    std::string Text() const;
};

// The two table formats, the process-wide cache of loaded tables and the routine that loads a
// table from the host's resources.
class CSVLoader {
  public:
    using SheetCallback = std::function<void(const std::vector<CSVData>&)>;

    static constexpr std::string_view EntrySeparator = "\u2551";
    static constexpr std::string_view LineSeparator = "\u2588";
    static constexpr std::string_view RepeatString = "\u2248";
    static constexpr std::string_view TrimChars = "\"[]\\";
    static constexpr std::string_view LineSplitRegex =
        R"re((?s)(?=(?:(?:[^"]*?"){2})*?[^"]*?$)\n)re";
    static constexpr std::string_view FieldSplitRegex = R"re(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))re";

    using Names = CSVData::Names;
    // One row as it is read: cell k belongs to column names[k], and the views point into the
    // text. The names are the table's, distinct, the same for every row.
    using RowSink =
        std::function<void(const Names& names, std::span<const std::string_view> cells)>;
    using NoteSink = std::function<void(TableLineNote note)>;

    // Table path to its rows, filled from the main thread only.
    static inline std::map<std::string, std::vector<CSVData>, std::less<>> loadedCsv;

    // The packed format (resource path + "Binary"). Fails on a repeated column name and on a row
    // with fewer cells than the header has named columns.
    static CsvResult<std::vector<CSVData>> ParseBinary(std::string_view text);

    // The comma-separated format. Any text gives rows; malformed quoting only changes where the
    // splits fall.
    static std::vector<CSVData> ParseCsv(std::string_view text);

    // The two parses a row at a time, for readers that do not keep the rows, with a note for
    // every line the format skips or cuts. `ReadBinary` gives the reason the table fails, or "".
    static std::string ReadBinary(std::string_view text, const RowSink& row,
                                  const NoteSink& note = nullptr);
    static void ReadCsv(std::string_view text, const RowSink& row, const NoteSink& note = nullptr);

    // Caches rows under the path they were requested by, replacing an earlier entry, and
    // returns the cached list.
    static const std::vector<CSVData>& Store(std::string_view path, std::vector<CSVData> rows);

    // The cached list, or null when the table was not (successfully) loaded.
    static const std::vector<CSVData>* GetCsvSheet(std::string_view path);

    static void ClearCache() { loadedCsv.clear(); }

    // Loads the table `path` and calls `callback` with its rows: the cached list when there is
    // one; else the packed resource path + "Binary"; else the comma-separated text of the file
    // `path` in the working directory or of the resource `path`. A table found nowhere gives an
    // empty list that is not cached. A packed table that cannot be parsed is logged, not cached,
    // and `failed` is called instead of `callback`. Reads happen off the main thread; parsing and
    // the cache stay on it. Run it with Component::StartRoutine.
    static FrameRoutine LoadMultipleAsync(std::string path, SheetCallback callback,
                                          std::function<void()> failed = nullptr);

    // The text without a leading UTF-8 byte-order mark.
    static std::string_view StripByteOrderMark(std::string_view text);
};

}  // namespace pw
