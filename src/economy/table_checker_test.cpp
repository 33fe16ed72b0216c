#include "economy/table_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "economy/config_builder.h"
#include "economy/csv_loader.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The shipped tables from their comma-separated sources, to change one thing at a time.
TableChecker::Tables Shipped() {
    TableChecker::Tables tables;
    for (const auto sheet : ConfigBuilder::Sheets) {
        std::ifstream in(testing::SourceDir() / (std::string(sheet) + ".csv"), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        tables.emplace(sheet, CSVLoader::ParseCsv(text));
    }
    return tables;
}

void SetWeights(std::vector<CSVData>& rows, const char* column, std::vector<const char*> weights) {
    for (std::size_t i = 0; i < weights.size(); ++i) {
        rows[i].Set(column, weights[i]);
    }
}

TEST(TableCheckerTest, ShippedTablesPass) {
    const TableSummary summary = TableChecker::Check(Shipped());
    for (const auto& problem : summary.problems) {
        ADD_FAILURE() << problem.Text();
    }
    EXPECT_TRUE(summary.configBuilt);
    EXPECT_THAT(summary.warnings, IsEmpty());
    EXPECT_EQ(summary.slices.size(), summary.tiers.size());
}

// Tier 0's first rows pay 10, 200 and 15 coins. A draw reaches the first row whose running sum
// covers it: past 100 nothing is drawn, and a shortfall falls to the first row.
TEST(TableCheckerTest, CoinsPerSpinFollowTheDraw) {
    auto tables = Shipped();
    auto& cards = tables.find("Data/BasicCards")->second;
    std::vector<const char*> over(16, "0");
    over[1] = "60";
    over[2] = "60";
    SetWeights(cards, "Chance", over);
    std::vector<const char*> under(16, "0");
    under[1] = "50";
    SetWeights(cards, "ChancePoor", under);

    const TableSummary summary = TableChecker::Check(tables);
    ASSERT_FALSE(summary.slices.empty());
    const auto& slice = summary.slices.front();
    EXPECT_DOUBLE_EQ(slice.chance.weightSum, 120);
    EXPECT_DOUBLE_EQ(slice.chance.coins, 0.6 * 200 + 0.4 * 15);
    EXPECT_DOUBLE_EQ(slice.chancePoor.weightSum, 50);
    EXPECT_DOUBLE_EQ(slice.chancePoor.coins, 0.5 * 10 + 0.5 * 200);
    ASSERT_EQ(summary.problems.size(), 2u);
    EXPECT_EQ(summary.problems[0].Text(),
              "\"Data/BasicCards\" rows 1-16, column \"Chance\": tier 0's weights add up to 120, "
              "not 100; rows past the point where the sum reaches 100 are never drawn");
    EXPECT_EQ(summary.problems[1].Text(),
              "\"Data/BasicCards\" rows 1-16, column \"ChancePoor\": tier 0's weights add up to "
              "50, not 100; the missing 50 goes to row 1");
}

// Entries (3, 2) and (5, 1) give positions 3, 6 and 11 in a cycle of 11. A super win advances
// the count once more, so after the one at card 3 the position 6 comes at card 5.
TEST(TableCheckerTest, SuperWinCardsCountTheExtraAdvance) {
    auto tables = Shipped();
    tables.find("Data/General")->second.front().Set("MaxCards", "14");
    auto& cadence = tables.find("Data/LuckyCardCadence")->second;
    cadence.resize(2);
    cadence[0].Set("NumberItems", "3");
    cadence[0].Set("NumberTimes", "2");
    cadence[1].Set("NumberItems", "5");
    cadence[1].Set("NumberTimes", "1");

    const TableSummary summary = TableChecker::Check(tables);
    ASSERT_TRUE(summary.cadence.has_value());
    EXPECT_THAT(summary.cadence->positions, ElementsAre(3, 6, 11));
    EXPECT_EQ(summary.cadence->cycle, 11);
    // Count 11 is position 0 of the next cycle, so 11 itself never matches.
    EXPECT_THAT(summary.cadence->superWinCards, ElementsAre(3, 5, 12, 14));
}

TEST(TableCheckerTest, VaultThresholdIsTheSmallestFirstRewardUpTo10000) {
    auto tables = Shipped();
    EXPECT_EQ(TableChecker::Check(tables).slots->poorBelow, 250);

    auto& slots = tables.find("Data/LuckySlots")->second;
    for (auto& row : slots) {
        row.Set("Item_Id", "Coins_1000");
    }
    slots.front().Set("Item_Id", "NoPrize");                         // no rewards: not counted
    tables.find("Data/Items")->second.front().Set("Coin", "25000");  // Coins_10 now pays 25000
    slots[1].Set("Item_Id", "Coins_10");
    EXPECT_EQ(TableChecker::Check(tables).slots->poorBelow, 1000);
    for (std::size_t i = 2; i < slots.size(); ++i) {
        slots[i].Set("Item_Id", "Coins_10");
    }
    EXPECT_EQ(TableChecker::Check(tables).slots->poorBelow, 10000);
}

// A line a file loses is placed by its line, its row when it became one, and its file when the
// table has another that the game reads.
TEST(TableCheckerTest, LineProblemsNameTheFileLineRowAndColumns) {
    std::vector<TableLineNote> notes;
    CSVLoader::ReadCsv(
        "Item_Id,Tier_Id,Chance\n,1,2\nCoins_10,0\n",
        [](const CSVData::Names&, std::span<const std::string_view>) {},
        [&notes](TableLineNote note) { notes.push_back(std::move(note)); });
    const auto problems = TableChecker::LineProblems("Data/BasicCards", "BasicCards.csv", notes);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Text(),
              "\"Data/BasicCards\" (BasicCards.csv) line 2: the first cell is empty, so the line "
              "is skipped");
    EXPECT_EQ(problems[1].Text(),
              "\"Data/BasicCards\" (BasicCards.csv) line 3 (row 1), column \"Chance\": the row "
              "is short: 2 cells for 3 columns; \"Chance\" is left out");
    EXPECT_EQ(TableChecker::LineProblems("Data/BasicCards", "", notes)[0].Text(),
              "\"Data/BasicCards\" line 2: the first cell is empty, so the line is skipped");
}

}  // namespace
}  // namespace pw
