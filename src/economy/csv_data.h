#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw {

// One table row: column name to cell text, in column order. Rows are small (a dozen columns),
// so a flat list beats a hash map both for lookups and for building millions of cells.
class CSVData {
  public:
    // A column the row does not have reads as "".
    const std::string& operator[](std::string_view name) const;
    bool Contains(std::string_view name) const;

    // A name already present keeps its position and takes the new value.
    void Set(std::string_view name, std::string value);

    std::vector<std::string> Keys() const;
    std::size_t Count() const { return cells_.size(); }
    bool Empty() const { return cells_.empty(); }

    const std::vector<std::pair<std::string, std::string>>& Cells() const { return cells_; }

    bool operator==(const CSVData&) const = default;

  private:
    friend class CSVLoader;

    // For parsers that already know the names are distinct.
    void Reserve(std::size_t count) { cells_.reserve(count); }
    void Append(std::string name, std::string value) {
        cells_.emplace_back(std::move(name), std::move(value));
    }

    std::vector<std::pair<std::string, std::string>> cells_;
};

}  // namespace pw
