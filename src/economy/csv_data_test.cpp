/*
 * Checks how a row built by Set reads back, and that rows parsed from one text stay independent
 * when changed. The first tests start from an empty row and cover lookup, order and duplicates;
 * the last one gets its rows from CSVLoader::ParseCsv, because such rows share a sheet.
 */
#include "economy/csv_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "economy/csv_loader.h"

namespace pw {
namespace {

using ::testing::ElementsAre;

TEST(CSVDataTest, MissingColumnReadsEmpty) {
    CSVData row;
    row.Set("Coin", "10");
    EXPECT_EQ(row["Dollar"], "");
    EXPECT_FALSE(row.Contains("Dollar"));
    EXPECT_EQ(row["Coin"], "10");
}

TEST(CSVDataTest, EmptyCellIsPresentButEmpty) {
    CSVData row;
    row.Set("Dollar", "");
    EXPECT_TRUE(row.Contains("Dollar"));
    EXPECT_EQ(row["Dollar"], "");
}

TEST(CSVDataTest, KeysFollowColumnOrderNotNameOrder) {
    CSVData row;
    row.Set("Zeta", "1");
    row.Set("Alpha", "2");
    row.Set("Mid", "3");
    EXPECT_THAT(row.Keys(), ElementsAre("Zeta", "Alpha", "Mid"));
}

TEST(CSVDataTest, LaterDuplicateOverwritesValueAndKeepsPosition) {
    CSVData row;
    row.Set("A", "first");
    row.Set("B", "b");
    // The replaced text "first" stays in the sheet; the cell's span now points at "second".
    row.Set("A", "second");
    EXPECT_EQ(row["A"], "second");
    EXPECT_THAT(row.Keys(), ElementsAre("A", "B"));
    EXPECT_EQ(row.Count(), 2u);
}

TEST(CSVDataTest, NamesAreCaseSensitive) {
    CSVData row;
    row.Set("coin", "1");
    EXPECT_EQ(row["Coin"], "");
}

// Loaded rows share their table's store; changing one row must not change its neighbours.
TEST(CSVDataTest, ChangingALoadedRowLeavesTheOthersAlone) {
    auto rows = CSVLoader::ParseCsv("A,B\n1,2\n3\n");
    ASSERT_EQ(rows.size(), 2u);
    CSVData copy = rows[0];
    copy.Set("A", "changed");
    // The line "3" is short, so this row has no B yet and Set appends the column.
    rows[1].Set("B", "added");
    // The row owns its sheet by now, so C is added without another copy.
    rows[1].Set("C", "new");
    EXPECT_EQ(rows[0]["A"], "1");
    EXPECT_EQ(copy["A"], "changed");
    EXPECT_EQ(copy["B"], "2");
    EXPECT_THAT(rows[1].Keys(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(rows[1]["B"], "added");
    EXPECT_THAT(rows[0].Keys(), ElementsAre("A", "B"));
}

}  // namespace
}  // namespace pw
