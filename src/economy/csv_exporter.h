#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_result.h"

namespace pw {

// Build-time packing of a spreadsheet's comma-separated lines into the packed table format.
class CSVExporter {
  public:
    // The packed resource a worksheet becomes: "Data/" + name + "Binary".
    static std::string OutputPath(std::string_view worksheetName);

    // Lines are taken from the text as the loader would: carriage returns dropped, split at line
    // feeds outside quotes.
    static CsvResult<std::string> Pack(std::string_view csvText);

    // The sheet as a list of comma-separated lines, header first.
    //
    // Refuses what the packed format cannot carry back unchanged: a separator character in a
    // name or cell, a column name used twice, and a cell that is literally the repeat marker
    // where the loader would read it as "same as above".
    static CsvResult<std::string> Pack(const std::vector<std::string_view>& lines);
};

}  // namespace pw
