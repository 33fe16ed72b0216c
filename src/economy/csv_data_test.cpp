#include "economy/csv_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pw
