#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pw {

// The two splits of the comma-separated table format, done as one linear scan each. They give
// exactly the pieces that a regex split with `LineSplitRegex` / `FieldSplitRegex` gives (empty
// pieces kept, the whole text when nothing matches); a backtracking engine needs quadratic time
// and, in some libraries, stack depth proportional to the text for the same result.
//
// A separator splits when the number of double quotes after it, up to the end of the piece being
// split, is even: the quotes before it then have the parity of the whole text.
class CSVSplitter {
  public:
    // Line feeds outside quotes. Carriage returns are ordinary characters here; the loader
    // removes them first.
    static std::vector<std::string_view> SplitLines(std::string_view text);
    // Commas outside quotes, within one line.
    static std::vector<std::string_view> SplitFields(std::string_view line);

    // Same splits into a caller's vector (cleared first), so a parser can reuse its storage.
    static void SplitLines(std::string_view text, std::vector<std::string_view>& out);
    static void SplitFields(std::string_view line, std::vector<std::string_view>& out);

    // Strips leading and trailing `TrimChars`.
    static std::string_view Trim(std::string_view cell);

    static std::string RemoveCarriageReturns(std::string_view text);
};

}  // namespace pw
