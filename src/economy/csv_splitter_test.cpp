/*
 * Compares the splitter with two references: PCRE2 running the loader's own patterns over random
 * texts, and short tables of hand-picked cases. `RegexSplit` gives the expected pieces and
 * `Strings` brings the splitter's views to the same type, so both sides compare element by
 * element. One test goes further and rebuilds the whole comma-separated parse from the regex
 * splits to check `CSVLoader::ParseCsv`. The generators have fixed seeds, so a run repeats with
 * the same standard library, and a mismatch prints its text.
 */
#include "economy/csv_splitter.h"

// Has to be defined before the header is included: it makes the plain `pcre2_` names stand for the
// 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_loader.h"
#include "economy/csv_test_support.h"

namespace pw {
namespace {

using ::testing::ElementsAreArray;

// The format's own definition: the patterns run by a regex engine, split the way .NET's
// Regex.Split does for a pattern without groups (every piece kept, empty ones included).
class RegexSplit {
  public:
    explicit RegexSplit(std::string_view pattern) {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        // PCRE2's default newline is chosen when the library is built, and it affects what `.` and
        // `$` match. Setting it here makes the reference the same everywhere.
        pcre2_set_newline(context, PCRE2_NEWLINE_LF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                              &error, &offset, context);
        pcre2_compile_context_free(context);
        // A constructor that throws gets no destructor call, but nothing leaks: the context is
        // already freed and there is no compiled code.
        if (code_ == nullptr) {
            throw std::runtime_error("pattern does not compile");
        }
        // Sized for this pattern and reused by each `Split` call. `Split` therefore writes to
        // shared storage although it is const, and one object must not be used by two threads at
        // once.
        match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    // A copy would free the same two handles a second time.
    RegexSplit(const RegexSplit&) = delete;
    RegexSplit& operator=(const RegexSplit&) = delete;
    ~RegexSplit() {
        pcre2_match_data_free(match_);
        pcre2_code_free(code_);
    }

    std::vector<std::string> Split(std::string_view text) const {
        std::vector<std::string> pieces;
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        std::size_t start = 0;
        std::size_t from = 0;
        // The end of the text is included, because a pattern may match the empty string there.
        while (from <= text.size()) {
            const int rc = pcre2_match(code_, subject, text.size(), from, 0, match_, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH) {
                break;
            }
            // Other negative codes are errors such as an exceeded match limit. Treating them as
            // "no match" would yield a wrong reference without notice.
            if (rc < 0) {
                throw std::runtime_error("regex engine gave up");
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_);
            // The piece runs from the end of the previous match to the start of this one. For
            // "a,b" split at commas, the match covers 1 to 2, the piece is "a", and the tail added
            // after the loop is "b".
            pieces.emplace_back(text.substr(start, ovector[0] - start));
            start = ovector[1];
            // After an empty match the search moves on by one, or it would find the same match
            // forever.
            from = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
        }
        // Added unconditionally, so a text without a match comes back whole and one that ends in a
        // separator gets a final empty piece.
        pieces.emplace_back(text.substr(start));
        return pieces;
    }

  private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* match_ = nullptr;
};

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// Short texts over the characters that matter to the patterns, with quotes and separators
// frequent enough that odd and even quote counts both come up often.
std::string RandomText(std::mt19937& rng, std::size_t maxLength) {
    // Includes a byte above 0x7F, which the eight-byte scan must not take for a separator.
    static constexpr std::string_view kAlphabet = "\"\",,,\n\n\r[]\\ab\xac";
    // Both bounds are inclusive, hence the minus one below, and length 0 brings up the empty text.
    // The byte 0xAC is a comma, 0x2C, with the top bit set, so it differs from a separator in that
    // one bit.
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string text(length(rng), ' ');
    for (char& c : text) {
        c = kAlphabet[pick(rng)];
    }
    return text;
}

// Both patterns are compiled once per test when the fixture is built, not once per random text.
class CSVSplitterRegexEquivalence : public ::testing::Test {
  protected:
    RegexSplit lines_{CSVLoader::LineSplitRegex};
    RegexSplit fields_{CSVLoader::FieldSplitRegex};
};

TEST_F(CSVSplitterRegexEquivalence, LineSplitMatchesPattern) {
    std::mt19937 rng(20240611);
    for (int n = 0; n < 20000; ++n) {
        // Up to 24 characters cover as many as three eight-byte steps of the scan, and other
        // lengths also reach its byte-by-byte tail.
        const std::string text = RandomText(rng, 24);
        ASSERT_THAT(Strings(CSVSplitter::SplitLines(text)), ElementsAreArray(lines_.Split(text)))
            << "text: " << ::testing::PrintToString(text);
    }
}

TEST_F(CSVSplitterRegexEquivalence, FieldSplitMatchesPattern) {
    std::mt19937 rng(77);
    for (int n = 0; n < 20000; ++n) {
        // The text may contain line feeds; a field split must treat them as ordinary characters.
        const std::string text = RandomText(rng, 24);
        ASSERT_THAT(Strings(CSVSplitter::SplitFields(text)), ElementsAreArray(fields_.Split(text)))
            << "text: " << ::testing::PrintToString(text);
    }
}

// The whole comma-separated parse rebuilt on the regex splits: lines of the text without
// carriage returns, fields per line.
TEST_F(CSVSplitterRegexEquivalence, ParseCsvMatchesParseOnPatternSplits) {
    std::mt19937 rng(5);
    for (int n = 0; n < 5000; ++n) {
        const std::string text = RandomText(rng, 40);
        std::string clean = text;
        clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
        std::vector<CSVData> expected;
        const auto lines = lines_.Split(clean);
        // A header without a further line gives no rows.
        if (lines.size() >= 2) {
            const auto names = fields_.Split(lines[0]);
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const auto cells = fields_.Split(lines[i]);
                // The first cell is tested before trimming. A blank line is skipped, while a line
                // starting with `"",` is kept, its first value trimmed to nothing.
                if (cells.empty() || cells[0].empty()) {
                    continue;
                }
                CSVData row;
                // Cells beyond the last column name are dropped, and a short line leaves its
                // remaining columns unset.
                for (std::size_t j = 0; j < std::min(names.size(), cells.size()); ++j) {
                    row.Set(names[j], std::string(CSVSplitter::Trim(cells[j])));
                }
                expected.push_back(row);
            }
        }
        ASSERT_EQ(CSVLoader::ParseCsv(text), expected)
            << "text: " << ::testing::PrintToString(text);
    }
}

// `name` becomes part of the test's name, so it has to be unique within its suite and made of
// letters and digits.
struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> pieces;
};

class CSVSplitterFields : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CSVSplitterFields, Splits) {
    EXPECT_THAT(Strings(CSVSplitter::SplitFields(GetParam().text)),
                ElementsAreArray(GetParam().pieces));
}

// In `"a,b,c` the total is one quote, which is odd. Both commas have that one quote before them
// and none after, so both split.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVSplitterFields,
    ::testing::Values(
        SplitCase{"Empty", "", {""}}, SplitCase{"OnlyComma", ",", {"", ""}},
        SplitCase{"EmptyPieces", "a,,b,", {"a", "", "b", ""}},
        SplitCase{"QuotedComma", R"("a,b",c)", {R"("a,b")", "c"}},
        SplitCase{"EscapedQuotes", R"(x,"say ""hi, you""",y)", {"x", R"("say ""hi, you""")", "y"}},
        // Only the quotes after a comma count: an unbalanced quote later on
        // protects every comma before it, and none after it.
        SplitCase{"UnbalancedQuoteAtEnd", R"(a,b,"c)", {R"(a,b,"c)"}},
        SplitCase{"UnbalancedQuoteAtStart", R"("a,b,c)", {R"("a)", "b", "c"}},
        SplitCase{"LineFeedInLine", "a\n,b", {"a\n", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

class CSVSplitterLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CSVSplitterLines, Splits) {
    EXPECT_THAT(Strings(CSVSplitter::SplitLines(GetParam().text)),
                ElementsAreArray(GetParam().pieces));
}

// In QuotedLineFeed the total is two quotes. The first line feed has one quote before it and stays
// inside its piece; the second has two before it and splits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVSplitterLines,
    ::testing::Values(SplitCase{"Empty", "", {""}}, SplitCase{"OnlyLineFeed", "\n", {"", ""}},
                      SplitCase{"TrailingLineFeed", "a\nb\n", {"a", "b", ""}},
                      SplitCase{"QuotedLineFeed", "\"x\ny\",1\nz", {"\"x\ny\",1", "z"}},
                      // An unbalanced quote protects the line feeds before it.
                      SplitCase{"UnbalancedQuote", "a\n\"b\nc", {"a\n\"b", "c"}},
                      SplitCase{"CarriageReturnKept", "a\r\nb", {"a\r", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrimCase {
    const char* name;
    const char* cell;
    const char* trimmed;
};

class CSVSplitterTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(CSVSplitterTrim, StripsQuotesBracketsAndBackslashesAtBothEnds) {
    EXPECT_EQ(CSVSplitter::Trim(GetParam().cell), GetParam().trimmed);
}

// Characters are stripped from each end one at a time, whatever their order: Mixed loses a
// backslash, a quote and a bracket on either side. Doubled quotes inside a cell are not reduced to
// one, and spaces are not trimmed.
INSTANTIATE_TEST_SUITE_P(Cases, CSVSplitterTrim,
                         ::testing::Values(TrimCase{"Brackets", "[5]", "5"},
                                           TrimCase{"Quotes", R"("a,b")", "a,b"},
                                           TrimCase{"Mixed", R"(\"[x]"\)", "x"},
                                           TrimCase{"InnerQuotePairs", R"("a""b")", R"(a""b)"},
                                           TrimCase{"InnerBrackets", "a[b]c", "a[b]c"},
                                           TrimCase{"SpacesKept", " 5 ", " 5 "},
                                           TrimCase{"OnlyTrimChars", R"(""[]\)", ""},
                                           TrimCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw
