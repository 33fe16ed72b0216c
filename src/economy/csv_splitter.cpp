/*
 * Collects the pieces that `ForEachPiece` hands out into vectors, and cleans text before and after
 * splitting. In a full parse, carriage returns go first, then come lines, then fields, then `Trim`
 * on single cells. The pieces are views into the caller's text, which must stay alive and
 * unchanged while they are used.
 */
#include "economy/csv_splitter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "economy/csv_loader.h"

namespace pw {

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
    out.clear();
    ForEachPiece(text, '\n', [&out](std::string_view piece) { out.push_back(piece); });
}

void CSVSplitter::SplitFields(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    ForEachPiece(line, ',', [&out](std::string_view piece) { out.push_back(piece); });
}

std::string_view CSVSplitter::Trim(std::string_view cell) {
    // A loop over the four characters, which the compiler unrolls; find() would call memchr.
    const auto trimmed = [](char c) {
        for (const char t : CSVLoader::TrimChars) {
            if (c == t) {
                return true;
            }
        }
        return false;
    };
    std::size_t first = 0;
    std::size_t last = cell.size();
    while (first < last && trimmed(cell[first])) {
        ++first;
    }
    // Stopping at `first` keeps the range valid when every character is trimmed: for `""[]\` both
    // ends meet at 5 and the result is empty.
    while (last > first && trimmed(cell[last - 1])) {
        --last;
    }
    return cell.substr(first, last - first);
}

std::string CSVSplitter::RemoveCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (auto cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', start)) {
        out.append(text.substr(start, cr - start));
        start = cr + 1;
    }
    // Adds the stretch after the last carriage return, or the whole text when there is none.
    out.append(text.substr(start));
    return out;
}

void CSVSplitter::RemoveCarriageReturns(std::string& text) {
    // The stretches between carriage returns move down in one piece each.
    char* const data = text.data();
    const std::size_t size = text.size();
    const auto* cr = static_cast<const char*>(std::memchr(data, '\r', size));
    if (cr == nullptr) {
        return;
    }
    std::size_t write = static_cast<std::size_t>(cr - data);
    std::size_t read = write + 1;
    while (read < size) {
        cr = static_cast<const char*>(std::memchr(data + read, '\r', size - read));
        const std::size_t end = cr == nullptr ? size : static_cast<std::size_t>(cr - data);
        // Source and destination can overlap, which `memcpy` does not allow. For "a\rb\rc", b
        // moves to index 1 and c to index 2, `write` ends at 3 and the resize leaves "abc".
        std::memmove(data + write, data + read, end - read);
        write += end - read;
        read = end + 1;
    }
    text.resize(write);
}

}  // namespace pw
