/*
 * Checks the two table formats, the notes raised for lines they lose, and the table cache, using
 * short literal texts and whole-row comparisons. Packed texts are written as sketches in which |
 * separates cells and # separates lines, and Packed puts in the real separators. The note cases
 * send each text through the row-at-a-time reader and the whole-table parser, which must agree.
 * The cache tests work on one process-wide map, so their fixture empties it around each test.
 */
#include "economy/csv_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_test_support.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A failed parse is reported here with its reason, but the caller's row comparison still runs.
// Tests that expect a failure call ParseBinary directly.
std::vector<CSVData> ParsedPacked(const std::string& sketch) {
    auto result = CSVLoader::ParseBinary(Packed(sketch));
    EXPECT_TRUE(result.ok()) << result.error;
    return result.value;
}

// Packed format.

TEST(CSVLoaderPacked, ReadsRowsInHeaderOrder) {
    // Each row ends in a separator, which opens no further column. In silver|| the piece between
    // the two separators is the Coin cell, present but empty.
    EXPECT_THAT(ParsedPacked("Item_Id|Coin#gold|2500|#silver||#"),
                ElementsAre(Row({{"Item_Id", "gold"}, {"Coin", "2500"}}),
                            Row({{"Item_Id", "silver"}, {"Coin", ""}})));
}

TEST(CSVLoaderPacked, CellsAreTakenVerbatim) {
    EXPECT_THAT(ParsedPacked("A|B#\"[x]\"| a,b\nc |#"),
                ElementsAre(Row({{"A", "\"[x]\""}, {"B", " a,b\nc "}})));
}

TEST(CSVLoaderPacked, RepeatTakesTheResolvedValueOfThePreviousRow) {
    const std::string r(CSVLoader::RepeatString);
    // The third row's B repeats y from the second row, and its A repeats a cell that was itself a
    // marker. It gets 1, so a marker must resolve against the finished previous row, not its raw
    // text.
    EXPECT_THAT(ParsedPacked("A|B#1|x|#" + r + "|y|#" + r + "|" + r + "|#"),
                ElementsAre(Row({{"A", "1"}, {"B", "x"}}), Row({{"A", "1"}, {"B", "y"}}),
                            Row({{"A", "1"}, {"B", "y"}})));
}

TEST(CSVLoaderPacked, RepeatSkipsOverEmptyLines) {
    const std::string r(CSVLoader::RepeatString);
    EXPECT_THAT(ParsedPacked("A#7|##" + r + "|#"),
                ElementsAre(Row({{"A", "7"}}), Row({{"A", "7"}})));
}

TEST(CSVLoaderPacked, RepeatInFirstRowKeepsItsOwnText) {
    const std::string r(CSVLoader::RepeatString);
    EXPECT_THAT(ParsedPacked("A#" + r + "|#"), ElementsAre(Row({{"A", r}})));
}

TEST(CSVLoaderPacked, OnlyTheExactMarkerRepeats) {
    const std::string r(CSVLoader::RepeatString);
    EXPECT_THAT(ParsedPacked("A#1|#" + r + r + "|#x" + r + "|#"),
                ElementsAre(Row({{"A", "1"}}), Row({{"A", r + r}}), Row({{"A", "x" + r}})));
}

TEST(CSVLoaderPacked, UnnamedColumnsAreLeftOut) {
    // The cell 2 is dropped with its nameless column, yet 3 still lands in C, because cells keep
    // their position in the full header, blanks included.
    EXPECT_THAT(ParsedPacked("A||C#1|2|3|#"), ElementsAre(Row({{"A", "1"}, {"C", "3"}})));
}

TEST(CSVLoaderPacked, LastLineWithoutSeparatorStillCounts) {
    EXPECT_THAT(ParsedPacked("A#1|#2|"), ElementsAre(Row({{"A", "1"}}), Row({{"A", "2"}})));
}

TEST(CSVLoaderPacked, TextsWithoutRows) {
    EXPECT_THAT(ParsedPacked(""), IsEmpty());
    EXPECT_THAT(ParsedPacked("A|B#"), IsEmpty());
    EXPECT_THAT(ParsedPacked("A|B####"), IsEmpty());
}

TEST(CSVLoaderPacked, DuplicateColumnNameFailsTheTable) {
    const auto result = CSVLoader::ParseBinary(Packed("Coin|Dollar|Coin#1|2|3|#"));
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr("\"Coin\""));
    EXPECT_THAT(result.value, IsEmpty());
}

TEST(CSVLoaderPacked, DuplicateColumnNameFailsEvenWithoutRows) {
    EXPECT_FALSE(CSVLoader::ParseBinary(Packed("A|A#")).ok());
}

TEST(CSVLoaderPacked, RepeatedUnnamedColumnsAreNotDuplicates) {
    EXPECT_THAT(ParsedPacked("|A||#x|1|y|#"), ElementsAre(Row({{"A", "1"}})));
}

TEST(CSVLoaderPacked, RowShorterThanHeaderFailsTheTable) {
    // The last row has no closing separator and gives two cells for three names. One such row
    // fails the whole table, although the row before it is complete.
    const auto result = CSVLoader::ParseBinary(Packed("A|B|C#1|2|3|#1|2#"));
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr("\"C\""));
}

TEST(CSVLoaderPacked, RowMayLackCellsOfUnnamedTrailingColumns) {
    // The separator after A opens a second, blank column. The row has no cell for it, which is
    // allowed because only named columns must be filled.
    EXPECT_THAT(ParsedPacked("A|#1#"), ElementsAre(Row({{"A", "1"}})));
}

// Comma-separated format.

TEST(CSVLoaderCsv, QuotesAndBracketsAroundCellsAreTrimmed) {
    // The comma in 1,500 has an odd number of quotes after it, so it does not split the cell. The
    // quotes must therefore still be there when the line is split, and are trimmed afterwards.
    EXPECT_THAT(CSVLoader::ParseCsv("Id,Coins,Units\nx,\"1,500\",[5]\n"),
                ElementsAre(Row({{"Id", "x"}, {"Coins", "1,500"}, {"Units", "5"}})));
}

TEST(CSVLoaderCsv, QuotePairsInsideACellStayEscaped) {
    // Trimming takes every quote off the ends, one in front and all three at the back, while the
    // doubled pair before hi stays doubled.
    EXPECT_THAT(CSVLoader::ParseCsv("A,B\n\"say \"\"hi\"\"\",1"),
                ElementsAre(Row({{"A", "say \"\"hi"}, {"B", "1"}})));
}

TEST(CSVLoaderCsv, QuotedLineFeedStaysInTheCell) {
    EXPECT_THAT(
        CSVLoader::ParseCsv("A,B\n\"two\nlines\",2\nnext,3"),
        ElementsAre(Row({{"A", "two\nlines"}, {"B", "2"}}), Row({{"A", "next"}, {"B", "3"}})));
}

TEST(CSVLoaderCsv, CarriageReturnsAreIgnored) {
    EXPECT_THAT(CSVLoader::ParseCsv("A,B\r\n1,2\r\n\"x\r\ny\",3\r\n"),
                ElementsAre(Row({{"A", "1"}, {"B", "2"}}), Row({{"A", "x\ny"}, {"B", "3"}})));
}

TEST(CSVLoaderCsv, LinesWithEmptyFirstCellAreSkipped) {
    EXPECT_THAT(CSVLoader::ParseCsv("A,B\n,2\n\n1,2\n,\n"),
                ElementsAre(Row({{"A", "1"}, {"B", "2"}})));
}

TEST(CSVLoaderCsv, QuotedEmptyFirstCellIsNotSkipped) {
    // The skip looks at the cell before trimming: two quote characters are not an empty cell,
    // although the stored value is empty.
    EXPECT_THAT(CSVLoader::ParseCsv("A,B\n\"\",2"), ElementsAre(Row({{"A", ""}, {"B", "2"}})));
}

TEST(CSVLoaderCsv, HeaderNamesAreUsedAsWritten) {
    // Header cells are not trimmed, so a lookup needs the quotes and the leading space in its key.
    const auto rows = CSVLoader::ParseCsv("\"Id\", Coin\nx,1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_THAT(rows[0].Keys(), ElementsAre("\"Id\"", " Coin"));
}

TEST(CSVLoaderCsv, RowsTakeOnlyColumnsPresentInBoth) {
    // The one-cell row has no B or C key at all, rather than empty values, and the table still
    // loads, where the packed format would fail. In the last row, 4 has no column and is dropped.
    EXPECT_THAT(CSVLoader::ParseCsv("A,B,C\n1\n1,2,3,4"),
                ElementsAre(Row({{"A", "1"}}), Row({{"A", "1"}, {"B", "2"}, {"C", "3"}})));
}

TEST(CSVLoaderCsv, LaterDuplicateHeaderWinsAtFirstPosition) {
    // In the first row the third cell, 3, replaces the 1 already under A, but A keeps its place
    // before B. The second row ends before the second A, so its first cell, 4, stands.
    const auto rows = CSVLoader::ParseCsv("A,B,A\n1,2,3\n4,5");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_THAT(rows[0].Keys(), ElementsAre("A", "B"));
    EXPECT_EQ(rows[0]["A"], "3");
    EXPECT_EQ(rows[1]["A"], "4");
}

TEST(CSVLoaderCsv, TextsWithoutRows) {
    for (const char* text : {"", "A,B", "A,B\n", "A,B\r\n", "A,B\n,\n\n"}) {
        EXPECT_THAT(CSVLoader::ParseCsv(text), IsEmpty()) << ::testing::PrintToString(text);
    }
}

// Notes on what a format loses. Each case gives a text and the notes it must raise, as "line N:
// message" (or "line N (row R): message"), in order; reading with notes gives the same rows.

struct NoteCase {
    const char* name;
    bool packed;
    std::string text;
    std::vector<std::string> notes;
};

void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << c.name;
}

class CSVLoaderNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(CSVLoaderNotes, NameEveryLineSkippedOrCut) {
    const auto& c = GetParam();
    std::vector<std::string> notes;
    std::vector<CSVData> rows;
    const auto note = [&notes](TableLineNote n) {
        notes.push_back(n.row > 0 ? "line " + std::to_string(n.line) + " (row " +
                                        std::to_string(n.row) + "): " + n.message
                                  : n.Text());
    };
    auto sheet = std::make_shared<CSVData::Sheet>();
    // The views point into the text, so each cell is copied into a string of its own. A short row
    // brings fewer cells than there are names, so the loop must run over the cells; running over
    // the names would read past the end of the span.
    const auto row = [&rows](const CSVData::Names& names, std::span<const std::string_view> cells) {
        CSVData out;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            out.Set(names[k], std::string(cells[k]));
        }
        rows.push_back(out);
    };
    if (c.packed) {
        EXPECT_EQ(CSVLoader::ReadBinary(c.text, row, note), "");
        EXPECT_EQ(rows, CSVLoader::ParseBinary(c.text).value);
    } else {
        CSVLoader::ReadCsv(c.text, row, note);
        EXPECT_EQ(rows, CSVLoader::ParseCsv(c.text));
    }
    EXPECT_EQ(notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CSVLoaderNotes,
    ::testing::Values(
        NoteCase{"CleanCsvHasNone", false, "A,B\r\n1,2\r\n\"x,\ny\",3\r\n", {}},
        NoteCase{"ShortAndLongRows",
                 false,
                 "A,B,C\n1,2,3\n4\n5,6,7,8,9\n",
                 {"line 3 (row 2): the row is short: 1 cell for 3 columns; \"B\" and \"C\" are "
                  "left out",
                  "line 4 (row 3): the row has 5 cells for 3 columns; 2 extra cells are dropped"}},
        NoteCase{"SkippedLines",
                 false,
                 "A,B\n,1\n\n2,3\n",
                 {"line 2: the first cell is empty, so the line is skipped",
                  "line 3: the line is empty and is skipped"}},
        // A quoted line feed is one cell; the lines after it keep the file's numbers.
        NoteCase{"NumbersCountQuotedLineFeeds",
                 false,
                 "A,B\n\"two\nlines\",1\n3\n",
                 {"line 4 (row 2): the row is short: 1 cell for 2 columns; \"B\" is left out"}},
        NoteCase{"UnclosedQuote",
                 false,
                 "A,B\n1,2\n\"3,4\n",
                 {"line 1: lines 1-3 read as one line: the file has an odd number of double "
                  "quotes, so one is never closed",
                  "line 1: the line has an odd number of double quotes, so its cells do not split "
                  "where the commas are"}},
        NoteCase{"RepeatedHeaderName",
                 false,
                 "A,B,A\n1,2,3\n",
                 {"line 1: the column \"A\" appears twice in the header; the later cell wins"}},
        NoteCase{"CleanPackedHasNone", true, Packed("A|B#1|2|#\u2248|3|#"), {}},
        NoteCase{
            "NoLineSeparator",
            true,
            "just some text",
            {"line 1: no line separator (U+2588) anywhere: the whole text reads as the header, "
             "so the table has no rows"}},
        NoteCase{"PackedEmptyLineAndExtraCells",
                 true,
                 Packed("A|B#1|2|##3|4|5|#"),
                 {"line 3: the line is empty and is skipped",
                  "line 4 (row 2): the row has 3 cells for 2 columns; the extra cell is dropped"}},
        NoteCase{"RepeatInTheFirstRow",
                 true,
                 Packed("A|B#\u2248|1|#"),
                 {"line 2 (row 1): the repeat marker \u2248 has no row above it and stays as "
                  "written"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cache.

class CSVLoaderCache : public ::testing::Test {
  protected:
    // Other tests in the same process may have left tables in the static map, so it is emptied
    // beforehand as well as afterwards.
    void SetUp() override { CSVLoader::ClearCache(); }
    void TearDown() override { CSVLoader::ClearCache(); }
};

TEST_F(CSVLoaderCache, UnknownTableIsNone) {
    EXPECT_EQ(CSVLoader::GetCsvSheet("Data/General"), nullptr);
}

TEST_F(CSVLoaderCache, LookupGivesTheStoredListItself) {
    // Comparing addresses shows that a lookup hands out the cached list and not a copy. The direct
    // look into loadedCsv matters because CsvLoadingManager passes that map to the configuration
    // builder under the same keys.
    const auto& stored = CSVLoader::Store("Data/General", {Row({{"MaxCards", "20"}})});
    const auto* found = CSVLoader::GetCsvSheet("Data/General");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &stored);
    EXPECT_THAT(*found, ElementsAre(Row({{"MaxCards", "20"}})));
    EXPECT_EQ(CSVLoader::loadedCsv.count("Data/General"), 1u);
}

TEST_F(CSVLoaderCache, HeaderOnlyTableIsCachedAsEmpty) {
    // A table that loaded without rows gives a pointer to an empty list, while null means it was
    // not loaded, so callers must test for null first.
    CSVLoader::Store("Data/Items", CSVLoader::ParseCsv("Item_Id,Coin\n"));
    const auto* found = CSVLoader::GetCsvSheet("Data/Items");
    ASSERT_NE(found, nullptr);
    EXPECT_THAT(*found, IsEmpty());
}

TEST_F(CSVLoaderCache, KeyIsTheRequestedPathExactly) {
    CSVLoader::Store("Data/Items", {});
    EXPECT_EQ(CSVLoader::GetCsvSheet("Data/ItemsBinary"), nullptr);
    EXPECT_EQ(CSVLoader::GetCsvSheet("data/items"), nullptr);
}

TEST_F(CSVLoaderCache, StoringAgainReplaces) {
    CSVLoader::Store("Data/Items", {Row({{"A", "1"}})});
    CSVLoader::Store("Data/Items", {Row({{"A", "2"}})});
    EXPECT_THAT(*CSVLoader::GetCsvSheet("Data/Items"), ElementsAre(Row({{"A", "2"}})));
}

}  // namespace
}  // namespace pw
