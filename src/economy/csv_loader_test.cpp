#include "economy/csv_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/csv_test_support.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<CSVData> ParsedPacked(const std::string& sketch) {
    auto result = CSVLoader::ParseBinary(Packed(sketch));
    EXPECT_TRUE(result.ok()) << result.error;
    return result.value;
}

// Packed format.

TEST(CSVLoaderPacked, ReadsRowsInHeaderOrder) {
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
    const auto result = CSVLoader::ParseBinary(Packed("A|B|C#1|2|3|#1|2#"));
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr("\"C\""));
}

TEST(CSVLoaderPacked, RowMayLackCellsOfUnnamedTrailingColumns) {
    EXPECT_THAT(ParsedPacked("A|#1#"), ElementsAre(Row({{"A", "1"}})));
}

// Comma-separated format.

TEST(CSVLoaderCsv, QuotesAndBracketsAroundCellsAreTrimmed) {
    EXPECT_THAT(CSVLoader::ParseCsv("Id,Coins,Units\nx,\"1,500\",[5]\n"),
                ElementsAre(Row({{"Id", "x"}, {"Coins", "1,500"}, {"Units", "5"}})));
}

TEST(CSVLoaderCsv, QuotePairsInsideACellStayEscaped) {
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
    EXPECT_THAT(CSVLoader::ParseCsv("A,B\n\"\",2"), ElementsAre(Row({{"A", ""}, {"B", "2"}})));
}

TEST(CSVLoaderCsv, HeaderNamesAreUsedAsWritten) {
    const auto rows = CSVLoader::ParseCsv("\"Id\", Coin\nx,1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_THAT(rows[0].Keys(), ElementsAre("\"Id\"", " Coin"));
}

TEST(CSVLoaderCsv, RowsTakeOnlyColumnsPresentInBoth) {
    EXPECT_THAT(CSVLoader::ParseCsv("A,B,C\n1\n1,2,3,4"),
                ElementsAre(Row({{"A", "1"}}), Row({{"A", "1"}, {"B", "2"}, {"C", "3"}})));
}

TEST(CSVLoaderCsv, LaterDuplicateHeaderWinsAtFirstPosition) {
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

// Cache.

class CSVLoaderCache : public ::testing::Test {
  protected:
    void SetUp() override { CSVLoader::ClearCache(); }
    void TearDown() override { CSVLoader::ClearCache(); }
};

TEST_F(CSVLoaderCache, UnknownTableIsNone) {
    EXPECT_EQ(CSVLoader::GetCsvSheet("Data/General"), nullptr);
}

TEST_F(CSVLoaderCache, LookupGivesTheStoredListItself) {
    const auto& stored = CSVLoader::Store("Data/General", {Row({{"MaxCards", "20"}})});
    const auto* found = CSVLoader::GetCsvSheet("Data/General");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &stored);
    EXPECT_THAT(*found, ElementsAre(Row({{"MaxCards", "20"}})));
    EXPECT_EQ(CSVLoader::loadedCsv.count("Data/General"), 1u);
}

TEST_F(CSVLoaderCache, HeaderOnlyTableIsCachedAsEmpty) {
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
