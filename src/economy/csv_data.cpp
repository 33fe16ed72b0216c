#include "economy/csv_data.h"

namespace pw {

namespace {
const std::string kEmpty;
}  // namespace

const std::string& CSVData::operator[](std::string_view name) const {
    for (const auto& [key, value] : cells_) {
        if (key == name) {
            return value;
        }
    }
    return kEmpty;
}

bool CSVData::Contains(std::string_view name) const {
    for (const auto& cell : cells_) {
        if (cell.first == name) {
            return true;
        }
    }
    return false;
}

void CSVData::Set(std::string_view name, std::string value) {
    for (auto& [key, old] : cells_) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    cells_.emplace_back(std::string(name), std::move(value));
}

std::vector<std::string> CSVData::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(cells_.size());
    for (const auto& cell : cells_) {
        keys.push_back(cell.first);
    }
    return keys;
}

}  // namespace pw
