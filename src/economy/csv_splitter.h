#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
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
    // Calls `piece` with each piece of `text` between `separator`s outside quotes, in order; the
    // pieces the vector forms below collect.
    template <typename Piece>
    static void ForEachPiece(std::string_view text, char separator, Piece&& piece);
    // The same for a caller that already knows whether `text` holds an odd number of quotes.
    template <typename Piece>
    static void ForEachPiece(std::string_view text, char separator, Piece&& piece, bool oddQuotes);

    // Line feeds outside quotes. Carriage returns are ordinary characters here; the loader
    // removes them first.
    static std::vector<std::string_view> SplitLines(std::string_view text);
    // Commas outside quotes, within one line.
    static std::vector<std::string_view> SplitFields(std::string_view line);

    // Same splits into a caller's vector (cleared first), so a parser can reuse its storage.
    static void SplitLines(std::string_view text, std::vector<std::string_view>& out);
    static void SplitFields(std::string_view line, std::vector<std::string_view>& out);

    // How many bytes of `text` are `c`.
    static std::size_t Count(std::string_view text, char c);

    // Strips leading and trailing `TrimChars`.
    static std::string_view Trim(std::string_view cell);

    static std::string RemoveCarriageReturns(std::string_view text);
    // The same on a text the caller owns, without a second copy of it.
    static void RemoveCarriageReturns(std::string& text);
};

namespace csv_detail {

inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The high bit of each byte of `word` that equals `c`, and no other bit.
inline std::uint64_t BytesEqual(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

inline std::uint64_t Load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Each matching byte's high bit moved down to its lowest bit: the bytes then add up in one
// multiplication, at most 8 in the top byte.
inline std::size_t CountBits(std::uint64_t mask) {
    return static_cast<std::size_t>((((mask >> 7) * kOnes) >> 56));
}

}  // namespace csv_detail

inline std::size_t CSVSplitter::Count(std::string_view text, char c) {
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        count +=
            csv_detail::CountBits(csv_detail::BytesEqual(csv_detail::Load(text.data() + i), c));
    }
    for (; i < text.size(); ++i) {
        count += text[i] == c ? 1 : 0;
    }
    return count;
}

template <typename Piece>
void CSVSplitter::ForEachPiece(std::string_view text, char separator, Piece&& piece) {
    ForEachPiece(text, separator, std::forward<Piece>(piece), (Count(text, '"') % 2) != 0);
}

template <typename Piece>
void CSVSplitter::ForEachPiece(std::string_view text, char separator, Piece&& piece,
                               bool totalOdd) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    // Quotes after a separator are even exactly when the quotes before it match the total's
    // parity.
    bool beforeOdd = false;
    std::size_t start = 0;
    const auto visit = [&](std::size_t i) {
        const char c = data[i];
        if (c == '"') {
            beforeOdd = !beforeOdd;
        } else if (c == separator && beforeOdd == totalOdd) {
            piece(text.substr(start, i - start));
            start = i + 1;
        }
    };
    // Eight bytes at a time; only the quotes and separators among them are looked at.
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t word = csv_detail::Load(data + i);
        std::uint64_t hits =
            csv_detail::BytesEqual(word, '"') | csv_detail::BytesEqual(word, separator);
        while (hits != 0) {
            visit(i + static_cast<std::size_t>(__builtin_ctzll(hits)) / 8);
            hits &= hits - 1;
        }
    }
    for (; i < size; ++i) {
        visit(i);
    }
    piece(text.substr(start));
}

}  // namespace pw
