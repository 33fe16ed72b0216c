#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_data.h"
#include "economy/csv_result.h"
#include "host/routine.h"

namespace pw {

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

    // Table path to its rows, filled from the main thread only.
    static inline std::map<std::string, std::vector<CSVData>, std::less<>> loadedCsv;

    // The packed format (resource path + "Binary"). Fails on a repeated column name and on a row
    // with fewer cells than the header has named columns.
    static CsvResult<std::vector<CSVData>> ParseBinary(std::string_view text);

    // The comma-separated format. Any text gives rows; malformed quoting only changes where the
    // splits fall.
    static std::vector<CSVData> ParseCsv(std::string_view text);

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
