#include "economy/csv_splitter.h"

#include <algorithm>
#include <cstddef>

#include "economy/csv_loader.h"

namespace pw {

namespace {

void SplitOutsideQuotes(std::string_view text, char separator, std::vector<std::string_view>& out) {
    out.clear();
    const auto quotes = std::count(text.begin(), text.end(), '"');
    // Quotes after a separator are even exactly when the quotes before it match the total's
    // parity.
    bool beforeOdd = false;
    const bool totalOdd = (quotes % 2) != 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            beforeOdd = !beforeOdd;
        } else if (c == separator && beforeOdd == totalOdd) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(text.substr(start));
}

}  // namespace

std::vector<std::string_view> CSVSplitter::SplitLines(std::string_view text) {
    std::vector<std::string_view> out;
    SplitLines(text, out);
    return out;
}

std::vector<std::string_view> CSVSplitter::SplitFields(std::string_view line) {
    std::vector<std::string_view> out;
    SplitFields(line, out);
    return out;
}

void CSVSplitter::SplitLines(std::string_view text, std::vector<std::string_view>& out) {
    SplitOutsideQuotes(text, '\n', out);
}

void CSVSplitter::SplitFields(std::string_view line, std::vector<std::string_view>& out) {
    SplitOutsideQuotes(line, ',', out);
}

std::string_view CSVSplitter::Trim(std::string_view cell) {
    const auto first = cell.find_first_not_of(CSVLoader::TrimChars);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = cell.find_last_not_of(CSVLoader::TrimChars);
    return cell.substr(first, last - first + 1);
}

std::string CSVSplitter::RemoveCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (auto cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', start)) {
        out.append(text.substr(start, cr - start));
        start = cr + 1;
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace pw
