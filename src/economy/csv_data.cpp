/*
 * Looks up, compares and edits one row whose cells may lie in a sheet shared with other rows.
 * Reads go through Name and Value, which count columns from the row's first cell. Set calls Own
 * first, which swaps a shared or wider sheet for a private copy, and then appends the new text to
 * it.
 */
#include "economy/csv_data.h"

namespace pw {

std::string_view CSVData::operator[](std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (Name(i) == name) {
            return Value(i);
        }
    }
    // An empty cell gives an empty view as well; Contains tells the two apart.
    return {};
}

bool CSVData::Contains(std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (Name(i) == name) {
            return true;
        }
    }
    return false;
}

CSVData::Sheet& CSVData::Own() {
    // Being the sole owner is not enough: a lone row may still start at cell 6 of a large sheet,
    // while Set indexes from 0 and appends at count_.
    if (!sheet_ || sheet_.use_count() > 1 || first_ != 0 || sheet_->cells.size() != count_ ||
        sheet_->names.size() != count_) {
        auto own = std::make_shared<Sheet>();
        if (sheet_) {
            own->names.assign(sheet_->names.begin(),
                              sheet_->names.begin() + static_cast<std::ptrdiff_t>(count_));
            for (std::size_t i = 0; i < count_; ++i) {
                const std::string_view value = Value(i);
                own->cells.push_back({own->text.size(), value.size()});
                own->text += value;
            }
        }
        sheet_ = std::move(own);
        first_ = 0;
    }
    // Nobody else holds it, so changing it changes only this row.
    return const_cast<Sheet&>(*sheet_);
}

void CSVData::Set(std::string_view name, std::string value) {
    Sheet& sheet = Own();
    // The old text of a replaced cell stays behind unused; rows are rarely changed.
    const Span cell{sheet.text.size(), value.size()};
    // The span was taken before this append, so it begins where the new text lands.
    sheet.text += value;
    for (std::size_t i = 0; i < count_; ++i) {
        if (sheet.names[i] == name) {
            sheet.cells[i] = cell;
            return;
        }
    }
    sheet.names.emplace_back(name);
    sheet.cells.push_back(cell);
    ++count_;
}

std::vector<std::string> CSVData::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        keys.push_back(Name(i));
    }
    return keys;
}

bool CSVData::operator==(const CSVData& other) const {
    if (count_ != other.count_) {
        return false;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if (Name(i) != other.Name(i) || Value(i) != other.Value(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace pw
