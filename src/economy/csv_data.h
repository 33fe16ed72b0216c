#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw {

// One table row: column name to cell text, in column order. Rows are small (a dozen columns),
// so a flat list beats a hash map for lookups. The rows of one loaded table share one store: the
// names, the table's text and where each cell lies in it, so loading a table costs a few large
// allocations instead of one per cell; a row that is changed gets its own copy first.
class CSVData {
  public:
    using Names = std::vector<std::string>;

    // Names and cells of rows; a row reads `count` cells from `first`, named by the first
    // `count` names. A cell is `size` characters of `text` from `begin`.
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    struct Sheet {
        Names names;
        std::string text;
        std::vector<Span> cells;
    };

    CSVData() = default;
    CSVData(std::shared_ptr<const Sheet> sheet, std::size_t first, std::size_t count)
        : sheet_(std::move(sheet)), first_(first), count_(count) {}

    // A column the row does not have reads as "".
    std::string_view operator[](std::string_view name) const;
    bool Contains(std::string_view name) const;

    // A name already present keeps its position and takes the new value.
    void Set(std::string_view name, std::string value);

    std::vector<std::string> Keys() const;
    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    const std::string& Name(std::size_t i) const { return sheet_->names[i]; }
    std::string_view Value(std::size_t i) const {
        const Span cell = sheet_->cells[first_ + i];
        return std::string_view(sheet_->text).substr(cell.begin, cell.size);
    }

    // The cells as (name, value) pairs, in column order.
    class CellIterator {
      public:
        CellIterator(const CSVData* row, std::size_t i) : row_(row), i_(i) {}
        std::pair<const std::string&, std::string_view> operator*() const {
            return {row_->Name(i_), row_->Value(i_)};
        }
        CellIterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const CellIterator& other) const { return i_ == other.i_; }

      private:
        const CSVData* row_;
        std::size_t i_;
    };
    struct CellRange {
        const CSVData* row;
        CellIterator begin() const { return {row, 0}; }
        CellIterator end() const { return {row, row->Count()}; }
    };
    CellRange Cells() const { return {this}; }

    bool operator==(const CSVData& other) const;

  private:
    // The row's own sheet, holding only its cells, to change.
    Sheet& Own();

    std::shared_ptr<const Sheet> sheet_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace pw
