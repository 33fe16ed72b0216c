/*
 * Checks the packed text that CSVExporter::Pack writes, what it refuses, and that CSVLoader reads
 * the result back unchanged. Expected texts are written with | and # and go through Packed, which
 * turns them into the form Pack is compared with. PackOk and Reload chain the two directions, and
 * the last test compares that chain with parsing the same comma-separated text directly.
 */
#include "economy/csv_exporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "economy/csv_loader.h"
#include "economy/csv_test_support.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string PackOk(const std::string& csv) {
    // A failed expectation does not stop the test, so the error is printed and the value is still
    // compared by the caller.
    auto result = CSVExporter::Pack(csv);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.value;
}

std::vector<CSVData> Reload(const std::string& packed) {
    auto result = CSVLoader::ParseBinary(packed);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.value;
}

TEST(CSVExporterTest, OutputIsNamedAfterTheWorksheet) {
    EXPECT_EQ(CSVExporter::OutputPath("CardTiers"), "Data/CardTiersBinary");
}

TEST(CSVExporterTest, WritesHeaderThenCellsEachClosedBySeparator) {
    // The empty Coin cell of silver shows as two separators in a row.
    EXPECT_EQ(PackOk("Item_Id,Coin\ngold,2500\nsilver,\n"),
              Packed("Item_Id|Coin#gold|2500|#silver||#"));
}

TEST(CSVExporterTest, HeaderOnlySheetGivesHeaderLine) {
    EXPECT_EQ(PackOk("A,B"), Packed("A|B#"));
    // No columns are found in an empty text, yet the header's line separator is still written.
    EXPECT_EQ(PackOk(""), Packed("#"));
}

TEST(CSVExporterTest, NamesAndCellsAreTrimmed) {
    // The quotes keep the comma of 1,500 inside one cell; trimming then takes off quotes and
    // brackets.
    EXPECT_EQ(PackOk("\"[Id]\",Coins\n\"x\",\"1,500\"\n"), Packed("Id|Coins#x|1,500|#"));
}

TEST(CSVExporterTest, CarriageReturnsAreDropped) {
    // The carriage return inside the quotes goes too, while the line feed there stays as part of
    // the cell.
    EXPECT_EQ(PackOk("A,B\r\n1,\"x\r\ny\"\r\n"), Packed("A|B#1|x\ny|#"));
}

struct EndCase {
    const char* name;
    const char* csv;
    const char* packed;
};

class CSVExporterTableEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(CSVExporterTableEnd, DropsTheLineAndEverythingAfter) {
    EXPECT_EQ(PackOk(GetParam().csv), Packed(GetParam().packed));
}

INSTANTIATE_TEST_SUITE_P(Cases, CSVExporterTableEnd,
                         ::testing::Values(EndCase{"Null", "A,B\n1,2\nNULL,3\n4,5", "A|B#1|2|#"},
                                           EndCase{"EmptyFirstCell", "A,B\n1,2\n,3\n4,5",
                                                   "A|B#1|2|#"},
                                           EndCase{"EmptyLine", "A,B\n1,2\n\n4,5", "A|B#1|2|#"},
                                           EndCase{"FirstDataLine", "A,B\nNULL,2\n4,5", "A|B#"},
                                           EndCase{"NullElsewhereIsData", "A,B\n1,NULL\nNULLX,2",
                                                   "A|B#1|NULL|#NULLX|2|#"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CSVExporterTest, CommentColumnsAreLeftOut) {
    // The star of the quoted "*why" is seen because names are trimmed before the check.
    EXPECT_EQ(PackOk("A,*note,\"*why\",B\n1,n,w,2\n"), Packed("A|B#1|2|#"));
}

TEST(CSVExporterTest, EmptyHeaderEndsTheColumns) {
    EXPECT_EQ(PackOk("A,B,,C\n1,2,3,4\n"), Packed("A|B#1|2|#"));
    // "[]" trims to nothing, so it ends the header like an empty name, and C is lost with its 3.
    EXPECT_EQ(PackOk("A,\"[]\",C\n1,2,3\n"), Packed("A#1|#"));
}

TEST(CSVExporterTest, RepeatsOnlyTheImmediatelyPreviousValue) {
    const std::string r(CSVLoader::RepeatString);
    // The last x follows y, so it is written out although x stood higher up in the column.
    EXPECT_EQ(PackOk("A\nx\nx\nx\ny\nx\n"), Packed("A#x|#" + r + "|#" + r + "|#y|#x|#"));
}

TEST(CSVExporterTest, EmptyCellForgetsTheRememberedValue) {
    // A marker in row 3 would make the loader copy the empty cell of row 2, so x has to be written
    // again.
    EXPECT_EQ(PackOk("K,A\n1,x\n2,\n3,x\n"), Packed("K|A#1|x|#2||#3|x|#"));
}

TEST(CSVExporterTest, MissingCellIsEmptyAndForgetsToo) {
    const std::string packed = PackOk("K,A\n1,x\n2\n3,x\n");
    EXPECT_EQ(packed, Packed("K|A#1|x|#2||#3|x|#"));
    EXPECT_THAT(Reload(packed),
                ElementsAre(Row({{"K", "1"}, {"A", "x"}}), Row({{"K", "2"}, {"A", ""}}),
                            Row({{"K", "3"}, {"A", "x"}})));
}

TEST(CSVExporterTest, TrimmedCellsCompareForRepeats) {
    const std::string r(CSVLoader::RepeatString);
    // Three spellings of 5 trim to the same text, so the second and third become markers.
    EXPECT_EQ(PackOk("A\n[5]\n5\n\"5\"\n"), Packed("A#5|#" + r + "|#" + r + "|#"));
}

TEST(CSVExporterTest, RepeatMarkerAsFirstRowValueSurvivesReload) {
    const std::string r(CSVLoader::RepeatString);
    // The first marker is kept as text since no row is above it. The second equals the remembered
    // value, so it is written as a marker and reads back as a copy of the first.
    EXPECT_THAT(Reload(PackOk("A\n" + r + "\n" + r + "\n")),
                ElementsAre(Row({{"A", r}}), Row({{"A", r}})));
}

// The csv is a std::string because some cases are put together from the loader's separator
// constants.
struct RefusalCase {
    const char* name;
    std::string csv;
    const char* reason;
};

class CSVExporterRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CSVExporterRefuses, WhatWouldNotReloadUnchanged) {
    const auto result = CSVExporter::Pack(GetParam().csv);
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CSVExporterRefuses,
    ::testing::Values(RefusalCase{"DuplicateName", "A,B,\"A\"\n1,2,3", "\"A\""},
                      RefusalCase{"EntrySeparatorInCell",
                                  "A\nx" + std::string(CSVLoader::EntrySeparator), "separator"},
                      RefusalCase{"LineSeparatorInCell",
                                  "A\nx" + std::string(CSVLoader::LineSeparator), "separator"},
                      RefusalCase{"SeparatorInName",
                                  "A" + std::string(CSVLoader::EntrySeparator) + "\n1",
                                  "separator"},
                      RefusalCase{"RepeatMarkerBelowOtherValue",
                                  "A\nx\n" + std::string(CSVLoader::RepeatString),
                                  "repeat marker"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CSVExporterTest, DuplicateCommentColumnsAreFine) {
    // The star check comes before the duplicate check, so the second *n is not refused.
    EXPECT_EQ(PackOk("A,*n,*n\n1,2,3"), Packed("A#1|#"));
}

// A sheet with plain names and no table end reloads from the packed text exactly as it parses
// from the comma-separated text.
TEST(CSVExporterRoundTrip, PackedReloadsAsTheCommaSeparatedText) {
    // A fixed seed gives the same sheets on each run, so a failure can be repeated.
    std::mt19937 rng(31337);
    const std::vector<std::string> values = {"",
                                             "1",
                                             "1",
                                             "x",
                                             "2.5",
                                             "\"a,b\"",
                                             "[5]",
                                             "\"two\nlines\"",
                                             "\"q\"\"\"",
                                             "\\v\\",
                                             "\xE2\x89\x88x",
                                             "NULL"};
    for (int n = 0; n < 500; ++n) {
        const int columns = 1 + static_cast<int>(rng() % 4);
        const int rows = static_cast<int>(rng() % 6);
        std::string csv;
        for (int c = 0; c < columns; ++c) {
            csv += (c ? ",C" : "C") + std::to_string(c);
        }
        for (int r = 0; r < rows; ++r) {
            // The first cell is k0, k1 or k2, so no line ends the table or is skipped, and with up
            // to five rows the keys often repeat from one row to the next.
            csv += "\nk" + std::to_string(rng() % 3);
            for (int c = 1; c < columns; ++c) {
                csv += "," + values[rng() % values.size()];
            }
        }
        // Half of the sheets end in a line feed, which must not add a row.
        if (rng() % 2) {
            csv += "\n";
        }
        EXPECT_EQ(Reload(PackOk(csv)), CSVLoader::ParseCsv(csv)) << csv;
    }
}

}  // namespace
}  // namespace pw
