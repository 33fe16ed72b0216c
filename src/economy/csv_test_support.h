#pragma once

// Helpers shared by the table tests.

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "economy/csv_data.h"
#include "economy/csv_loader.h"

namespace pw {

inline void PrintTo(const CSVData& row, std::ostream* os) {
    *os << "{";
    const char* sep = "";
    for (const auto& [name, value] : row.Cells()) {
        *os << sep << '"' << name << "\": \"" << value << '"';
        sep = ", ";
    }
    *os << "}";
}

inline CSVData Row(std::initializer_list<std::pair<std::string, std::string>> cells) {
    CSVData row;
    for (const auto& [name, value] : cells) {
        row.Set(name, value);
    }
    return row;
}

// Packed text written readably: '|' stands for the entry separator and '#' for the line
// separator.
inline std::string Packed(std::string_view sketch) {
    std::string out;
    for (const char c : sketch) {
        if (c == '|') {
            out += CSVLoader::EntrySeparator;
        } else if (c == '#') {
            out += CSVLoader::LineSeparator;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pw
