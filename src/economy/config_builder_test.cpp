/*
 * Checks the configuration build from in-memory tables, with no files involved. Nearly every build
 * test starts from the same valid set of ten tables, changes one or a few cells or rows, builds,
 * and looks at the result, the skipped rows or the error text. The tests therefore lean on the
 * exact contents and row order of that set, and a change to it can shift row numbers and expected
 * values further down. The last tests cover the reward text of items and the parsing of symbol and
 * victory names.
 */
#include "economy/config_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "economy/csv_test_support.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

using Tables = ConfigBuilder::Tables;

// A small but complete set of the ten tables.
Tables ValidTables() {
    // Returned by value, so each test can edit its own copy.
    Tables t;
    // The rows cover a single currency, a dollar amount of 0 beside coins, a real dollar amount,
    // and an empty Coin cell that must leave no reward. The repeated-id test counts on there being
    // four rows.
    t["Data/Items"] = {
        Row({{"Item_Id", "gold"}, {"Coin", "2500"}}),
        Row({{"Item_Id", "mixed"}, {"Dollar", "0"}, {"Coin", "10"}}),
        Row({{"Item_Id", "cash"}, {"Dollar", "0.05"}}),
        Row({{"Item_Id", "prize"}, {"Voucher", "5"}, {"Coin", ""}}),
    };
    t["Data/General"] = {
        Row({{"DollarLimit", "50"},
             {"MaxCards", "20"},
             {"CardRefreshTimerInSeconds", "86400"},
             {"FreeSlots", "3"},
             {"MaxSlotsMinigameItems", "10"},
             {"SlotsMinigamePrize", "prize"}}),
        // Only the first row counts.
        Row({{"DollarLimit", "x"}, {"SlotsMinigamePrize", "nothing"}}),
    };
    // The second tier has a grouped number, "12,000", and its MaxUnits of 8 is what maxPrizeUnits
    // must become.
    t["Data/CardTiers"] = {
        Row({{"Tier_Id", "0"},
             {"Coins_to_LevelUP", "0"},
             {"FakeMaxPrizeInDollars", "0.1"},
             {"MinUnits", "1"},
             {"MaxUnits", "2"}}),
        Row({{"Tier_Id", "1"},
             {"Coins_to_LevelUP", "12,000"},
             {"FakeMaxPrizeInDollars", "5"},
             {"MinUnits", "2"},
             {"MaxUnits", "8"}}),
    };
    // The second row has only spaces as its trigger and must vanish; the third gives its type as a
    // number.
    t["Data/VictoryTypes"] = {
        Row({{"VictoryType", "BigWin"}, {"CoinTrigger", "1000"}}),
        Row({{"VictoryType", "SuperWin"}, {"CoinTrigger", "  "}}),
        Row({{"VictoryType", "3"}, {"CoinTrigger", "9000"}}),
    };
    // The chances add up to 100, with one row at exactly 0 and one at 0.02, which is too small to
    // give anything away. The last row also has an empty ChancePoor, which must not cause a skip.
    t["Data/BasicCards"] = {
        Row({{"Item_Id", "gold"}, {"Tier_Id", "0"}, {"Chance", "50"}, {"ChancePoor", "60"}}),
        Row({{"Item_Id", "mixed"}, {"Tier_Id", "0"}, {"Chance", "49.98"}, {"ChancePoor", "40"}}),
        Row({{"Item_Id", "cash"}, {"Tier_Id", "0"}, {"Chance", "0"}, {"ChancePoor", "0"}}),
        Row({{"Item_Id", "prize"}, {"Tier_Id", "0"}, {"Chance", "0.02"}, {"ChancePoor", ""}}),
    };
    // There is no Tier_Id column, so the tier comes from Reward_Id. Only the first row has
    // RefreshTimer and CoinPrice, since they are read from there alone.
    t["Data/LuckySlots"] = {
        Row({{"Item_Id", "gold"},
             {"Reward_Id", "0"},
             {"Chance", "70"},
             {"Symbol_Id", "Cherry"},
             {"RefreshTimer", "600"},
             {"CoinPrice", "50"}}),
        Row({{"Item_Id", "prize"}, {"Reward_Id", "1"}, {"Chance", "30"}, {"Symbol_Id", "7"}}),
    };
    t["Data/BasicCards_FTUE"] = {Row({{"Item_Id", "cash"}}), Row({{"Item_Id", "gold"}})};
    t["Data/LuckyCardCadence"] = {Row({{"NumberItems", "5"}, {"NumberTimes", "1"}})};
    t["Data/LuckyCardCadence_FTUE"] = {Row({{"NumberItems", "2"}, {"NumberTimes", "3"}})};
    t["Data/AdJoePermissionRewards"] = {Row({{"COINS", "100"}}), Row({{"COINS", "250"}})};
    return t;
}

// Copies the row cell by cell and leaves one column out. Setting the cell to "" would not do the
// same: the build reports an absent column and an empty cell with different messages.
CSVData Without(const CSVData& row, std::string_view column) {
    CSVData out;
    for (const auto& [name, value] : row.Cells()) {
        if (name != column) {
            out.Set(name, std::string(value));
        }
    }
    return out;
}

std::vector<float> ShownChances(const std::vector<RewardData>& rewards) {
    std::vector<float> out;
    for (const auto& reward : rewards) {
        out.push_back(reward.publicChance);
    }
    return out;
}

// Follows the valid set through all ten tables and also checks that what no table fills keeps its
// defaults.
TEST(ConfigBuilder, BuildsEveryTable) {
    const ConfigBuild build = ConfigBuilder::Build(ValidTables());
    ASSERT_TRUE(build.ok()) << build.error;
    const Config& c = build.config;

    EXPECT_EQ(c.general.dollarLimit, 50);
    EXPECT_EQ(c.general.maxAvailableCards, 20);
    EXPECT_EQ(c.general.cardRefreshTimerInSeconds, 86400);
    EXPECT_EQ(c.general.maxPayouts, 5);
    EXPECT_EQ(c.general.freeSlots, 3);
    EXPECT_EQ(c.general.maxSlotsMinigameItems, 10);
    EXPECT_EQ(c.general.slotsMinigamePrize.nameId, "prize");
    // The empty Coin cell of "prize" adds no entry, so Voucher stands alone.
    EXPECT_THAT(c.general.slotsMinigamePrize.rewards,
                ElementsAre(CurrencyValue(Currency::Voucher, 5)));

    ASSERT_THAT(c.cardTiers, SizeIs(2));
    EXPECT_EQ(c.cardTiers[1], (TierData{1, 12000, 5.0, 2, 8}));
    // The prize is read in single precision, so the expected value is 0.1f widened and not the
    // double 0.1.
    EXPECT_EQ(c.cardTiers[0].fakeMaxPrize, static_cast<double>(0.1f));
    EXPECT_EQ(c.maxPrizeUnits, 8);

    // Three rows give two tiers: the one with the blank trigger is left out, and "3" is read as
    // MegaWin.
    EXPECT_THAT(c.victoryTypes, ElementsAre(VictoryTier{VictoryType::BigWin, 1000},
                                            VictoryTier{VictoryType::MegaWin, 9000}));

    ASSERT_THAT(c.luckySlotsRewards, SizeIs(2));
    EXPECT_EQ(c.luckySlotsRewards[0].symbol, SymbolType::Cherry);
    EXPECT_EQ(c.luckySlotsRewards[1].symbol, SymbolType::MultipleDollars);
    EXPECT_EQ(c.luckySlotsRewards[1].tierId, 1);
    // The 1 is the default of spinsPerAd; 600 and 50 come from the first row of the slots table.
    EXPECT_EQ(c.luckySlots, (SpinParams{1, 600, 50}));
    EXPECT_EQ(c.luckySpin, SpinParams{});

    ASSERT_THAT(c.basicCardRewards_FTUE, SizeIs(2));
    EXPECT_EQ(c.basicCardRewards_FTUE[0].nameId, "cash");
    EXPECT_THAT(c.luckyCardCadence, ElementsAre(Cadence{5, 1}));
    EXPECT_THAT(c.luckyCardCadence_FTUE, ElementsAre(Cadence{2, 3}));
    EXPECT_THAT(build.adJoePermissionRewards, ElementsAre(100, 250));

    EXPECT_THAT(c.luckySpinRewards, IsEmpty());
    EXPECT_THAT(c.luckySpinRewards_limit, IsEmpty());
    EXPECT_THAT(c.luckySpinRewards_FTUE, IsEmpty());
    EXPECT_THAT(build.loggedErrors, IsEmpty());
    EXPECT_THAT(build.skippedRows, IsEmpty());
}

// Covers the three cases of hasDollars: no dollar entry, an entry of 0, and a real amount. Only
// the last one sets the flag.
TEST(ConfigBuilder, ItemRewardsFollowTheCurrencyOrderInSinglePrecision) {
    const ConfigBuild build = ConfigBuilder::Build(ValidTables());
    ASSERT_TRUE(build.ok()) << build.error;
    const ItemData& gold = build.items.at("gold");
    EXPECT_THAT(gold.rewards, ElementsAre(CurrencyValue(Currency::Coin, 2500)));
    EXPECT_FALSE(gold.hasDollars);

    const ItemData& mixed = build.items.at("mixed");
    EXPECT_THAT(mixed.rewards,
                ElementsAre(CurrencyValue(Currency::Dollar, 0), CurrencyValue(Currency::Coin, 10)));
    EXPECT_FALSE(mixed.hasDollars);

    const ItemData& cash = build.items.at("cash");
    ASSERT_THAT(cash.rewards, SizeIs(1));
    // The nearest float to 0.05, widened to double. The exact comparison would fail if the cell
    // were parsed directly as a double.
    EXPECT_EQ(cash.rewards[0].value, 0.05000000074505806);
    EXPECT_TRUE(cash.hasDollars);
}

// The added row is the fifth, after the four of the valid set. The first "gold" must survive with
// its 2500 coins, and the build must still succeed.
TEST(ConfigBuilder, RepeatedItemIdIsReportedAndDropped) {
    Tables t = ValidTables();
    t["Data/Items"].push_back(Row({{"Item_Id", "gold"}, {"Coin", "1"}}));
    const ConfigBuild build = ConfigBuilder::Build(t);
    ASSERT_TRUE(build.ok()) << build.error;
    EXPECT_THAT(build.items.at("gold").rewards, ElementsAre(CurrencyValue(Currency::Coin, 2500)));
    // Two lines for one dropped row: the bare id, then the explanation with the row.
    ASSERT_THAT(build.loggedErrors, SizeIs(2));
    EXPECT_EQ(build.loggedErrors[0], "exception: gold");
    EXPECT_THAT(build.loggedErrors[1], StartsWith("exception: "));
    EXPECT_THAT(build.loggedErrors[1], HasSubstr("\"Data/Items\" row 5"));
}

TEST(ConfigBuilder, RewardRowsThatFailAreSkippedOneByOne) {
    Tables t = ValidTables();
    auto& rows = t["Data/BasicCards"];
    // Rows 2, 5 and 7 are kept: tier 3 through Reward_Id, a bad ChancePoor read as 0, and a symbol
    // name with spaces around it. Rows 1, 3, 4 and 6 are skipped for an unknown item, no usable
    // tier, a bad chance and an unknown symbol.
    rows = {
        Row({{"Item_Id", "unknown"}, {"Tier_Id", "0"}, {"Chance", "10"}}),
        Row({{"Item_Id", "gold"}, {"Tier_Id", ""}, {"Reward_Id", "3"}, {"Chance", "10"}}),
        Row({{"Item_Id", "gold"}, {"Tier_Id", "x"}, {"Reward_Id", ""}, {"Chance", "10"}}),
        Row({{"Item_Id", "gold"}, {"Tier_Id", "1"}, {"Chance", "ten"}}),
        Row({{"Item_Id", "gold"}, {"Tier_Id", "1"}, {"Chance", "10"}, {"ChancePoor", "n/a"}}),
        Row({{"Item_Id", "gold"}, {"Tier_Id", "1"}, {"Chance", "10"}, {"Symbol_Id", "Lemon"}}),
        Row({{"Item_Id", "gold"}, {"Tier_Id", "1"}, {"Chance", "10"}, {"Symbol_Id", " Bell "}}),
    };
    const ConfigBuild build = ConfigBuilder::Build(t);
    ASSERT_TRUE(build.ok()) << build.error;
    const auto& rewards = build.config.basicCardRewards;
    ASSERT_THAT(rewards, SizeIs(3));
    EXPECT_EQ(rewards[0].tierId, 3);
    EXPECT_EQ(rewards[1].tierId, 1);
    EXPECT_EQ(rewards[1].chanceB, 0.0f);
    EXPECT_EQ(rewards[1].symbol, SymbolType::None);
    EXPECT_EQ(rewards[2].symbol, SymbolType::Bell);
    // Silent for the game, but a table tool can say why.
    EXPECT_THAT(build.loggedErrors, IsEmpty());
    ASSERT_THAT(build.skippedRows, SizeIs(4));
    EXPECT_THAT(build.skippedRows[0], HasSubstr("row 1, column \"Item_Id\""));
    // Row 3 has "x" as its Tier_Id, but the reason names Reward_Id, because that cell was tried
    // last.
    EXPECT_THAT(build.skippedRows[1], HasSubstr("row 3, column \"Reward_Id\""));
    EXPECT_THAT(build.skippedRows[2], HasSubstr("row 4, column \"Chance\""));
    EXPECT_THAT(build.skippedRows[3], HasSubstr("row 6, column \"Symbol_Id\""));
}

TEST(ConfigBuilder, FtueRowsWithUnknownItemsAreSkipped) {
    Tables t = ValidTables();
    // The unknown id is in the middle, so the test also shows that the row after it is still read
    // and moves up to index 1.
    t["Data/BasicCards_FTUE"] = {Row({{"Item_Id", "gold"}}), Row({{"Item_Id", "nope"}}),
                                 Row({{"Item_Id", "cash"}})};
    const ConfigBuild build = ConfigBuilder::Build(t);
    ASSERT_TRUE(build.ok()) << build.error;
    ASSERT_THAT(build.config.basicCardRewards_FTUE, SizeIs(2));
    EXPECT_EQ(build.config.basicCardRewards_FTUE[1].nameId, "cash");
}

TEST(ConfigBuilder, ShownChancesGiveImpossibleRowsAHundredthOfAPercent) {
    struct Case {
        std::vector<const char*> chances;
        std::vector<float> shown;
    };
    // In the first case one row at 0 takes 0.01 from two large rows, 0.005 each: 50 becomes 49.995
    // and 49.98 becomes 49.975, while 0.02 stays. In the last case "0.1" is not above 0.1, so no
    // row can give and the 0 stays as well.
    const Case cases[] = {
        {{"50", "49.98", "0", "0.02"}, {49.995f, 49.975f, 0.01f, 0.02f}},
        // Two impossible rows share 0.02 over three rows that can spare it.
        {{"30", "0", "30", "0", "40"},
         {30.0f - 2 * 0.01f / 3, 0.01f, 30.0f - 2 * 0.01f / 3, 0.01f, 40.0f - 2 * 0.01f / 3}},
        // Nothing impossible, or nothing to take from: unchanged.
        {{"60", "40"}, {60.0f, 40.0f}},
        {{"0.1", "0.05", "0"}, {0.1f, 0.05f, 0.0f}},
    };
    for (const auto& c : cases) {
        Tables t = ValidTables();
        auto& rows = t["Data/BasicCards"];
        // The rows are replaced, not added to, since leftover rows would change the counts and
        // with them the share.
        rows.clear();
        for (const char* chance : c.chances) {
            rows.push_back(Row({{"Item_Id", "gold"}, {"Tier_Id", "0"}, {"Chance", chance}}));
        }
        const ConfigBuild build = ConfigBuilder::Build(t);
        ASSERT_TRUE(build.ok()) << build.error;
        // The floats are compared exactly, so the expected values have to be worked out in the
        // same order of operations as the share in the builder.
        EXPECT_EQ(ShownChances(build.config.basicCardRewards), c.shown) << c.chances.front();
    }
    // The slots table is adjusted on its own.
    Tables t = ValidTables();
    // Now 70 is the only row that can give and pays the full 0.01, which leaves 69.99. The basic
    // cards have no influence on this.
    t["Data/LuckySlots"][1].Set("Chance", "0");
    const ConfigBuild build = ConfigBuilder::Build(t);
    ASSERT_TRUE(build.ok()) << build.error;
    EXPECT_EQ(ShownChances(build.config.luckySlotsRewards), (std::vector<float>{69.99f, 0.01f}));
}

// Each case spoils a fresh valid set through `change`, and `fragment` must occur somewhere in the
// error. `what` only labels the case when a check fails.
TEST(ConfigBuilder, FaultsStopTheBuildNamingTableRowAndColumn) {
    struct Case {
        const char* what;
        std::function<void(Tables&)> change;
        std::string fragment;
    };
    // Among the refused numbers, 3000000000 is above the int32 limit of 2147483647, 1e39 is above
    // the largest float, and "2.5" is not a whole number. The rows in the messages count from 1,
    // so index 1 in a change is row 2 in its fragment.
    const Case cases[] = {
        {"missing table", [](Tables& t) { t.erase("Data/Items"); },
         "table \"Data/Items\" is missing"},
        {"missing late table", [](Tables& t) { t.erase("Data/AdJoePermissionRewards"); },
         "table \"Data/AdJoePermissionRewards\" is missing"},
        {"item number", [](Tables& t) { t["Data/Items"][1].Set("Coin", "12abc"); },
         "\"Data/Items\" row 2, column \"Coin\": \"12abc\" is not a single-precision number"},
        {"item infinity", [](Tables& t) { t["Data/Items"][2].Set("Dollar", "inf"); },
         "\"Data/Items\" row 3, column \"Dollar\""},
        {"item beyond float", [](Tables& t) { t["Data/Items"][0].Set("Coin", "1e39"); },
         "\"Data/Items\" row 1, column \"Coin\""},
        {"general number", [](Tables& t) { t["Data/General"][0].Set("MaxCards", "2.5"); },
         "\"Data/General\" row 1, column \"MaxCards\": \"2.5\" is not an int32 number"},
        {"general overflow",
         [](Tables& t) { t["Data/General"][0].Set("DollarLimit", "3000000000"); },
         "\"Data/General\" row 1, column \"DollarLimit\""},
        {"general empty cell", [](Tables& t) { t["Data/General"][0].Set("FreeSlots", ""); },
         "\"Data/General\" row 1, column \"FreeSlots\": the cell is empty"},
        {"general without rows", [](Tables& t) { t["Data/General"].clear(); },
         "\"Data/General\" has no rows"},
        {"unknown prize",
         [](Tables& t) { t["Data/General"][0].Set("SlotsMinigamePrize", "nothing"); },
         "\"Data/General\" row 1, column \"SlotsMinigamePrize\": no item \"nothing\""},
        {"tier column missing",
         [](Tables& t) { t["Data/CardTiers"][1] = Without(t["Data/CardTiers"][1], "MinUnits"); },
         "\"Data/CardTiers\" row 2, column \"MinUnits\": the table has no such column"},
        {"tier coins", [](Tables& t) { t["Data/CardTiers"][1].Set("Coins_to_LevelUP", "1,5x"); },
         "\"Data/CardTiers\" row 2, column \"Coins_to_LevelUP\": \"1,5x\""},
        {"no tiers", [](Tables& t) { t["Data/CardTiers"].clear(); },
         "\"Data/CardTiers\" has no rows"},
        {"victory name", [](Tables& t) { t["Data/VictoryTypes"][0].Set("VictoryType", "Huge"); },
         "\"Data/VictoryTypes\" row 1, column \"VictoryType\": \"Huge\" is not a VictoryType"},
        {"victory number", [](Tables& t) { t["Data/VictoryTypes"][2].Set("VictoryType", "8"); },
         "\"Data/VictoryTypes\" row 3, column \"VictoryType\""},
        {"victory trigger", [](Tables& t) { t["Data/VictoryTypes"][2].Set("CoinTrigger", "1.5"); },
         "\"Data/VictoryTypes\" row 3, column \"CoinTrigger\""},
        {"slots timer", [](Tables& t) { t["Data/LuckySlots"][0].Set("RefreshTimer", "soon"); },
         "\"Data/LuckySlots\" row 1, column \"RefreshTimer\""},
        {"slots without rows", [](Tables& t) { t["Data/LuckySlots"].clear(); },
         "\"Data/LuckySlots\" has no rows"},
        {"cadence", [](Tables& t) { t["Data/LuckyCardCadence_FTUE"][0].Set("NumberTimes", "two"); },
         "\"Data/LuckyCardCadence_FTUE\" row 1, column \"NumberTimes\""},
        {"permission coins",
         [](Tables& t) { t["Data/AdJoePermissionRewards"][1].Set("COINS", "1e3"); },
         "\"Data/AdJoePermissionRewards\" row 2, column \"COINS\""},
        // The first fault in build order is the one reported.
        {"first fault wins",
         [](Tables& t) {
             // Both tables are broken, the later one first. Only the fault in General may be
             // reported, because CardTiers is never reached.
             t["Data/CardTiers"].clear();
             t["Data/General"][0].Set("MaxCards", "x");
         },
         "\"Data/General\" row 1, column \"MaxCards\""},
    };
    for (const auto& c : cases) {
        // Built anew for every case, so that one case's damage does not reach the next.
        Tables t = ValidTables();
        c.change(t);
        const ConfigBuild build = ConfigBuilder::Build(t);
        EXPECT_FALSE(build.ok()) << c.what;
        EXPECT_THAT(build.error, HasSubstr(c.fragment)) << c.what;
    }
}

// These six tables may have no rows. General, CardTiers and LuckySlots may not, and an empty item
// table would fail as well, since the prize in General could not be found.
TEST(ConfigBuilder, EmptyOptionalTablesStillBuild) {
    Tables t = ValidTables();
    for (const char* sheet :
         {"Data/VictoryTypes", "Data/BasicCards", "Data/BasicCards_FTUE", "Data/LuckyCardCadence",
          "Data/LuckyCardCadence_FTUE", "Data/AdJoePermissionRewards"}) {
        // Clearing the rows keeps the key in the map. Erasing it would make the table missing,
        // which stops the build.
        t[sheet].clear();
    }
    const ConfigBuild build = ConfigBuilder::Build(t);
    ASSERT_TRUE(build.ok()) << build.error;
    EXPECT_THAT(build.config.basicCardRewards, IsEmpty());
    EXPECT_THAT(build.adJoePermissionRewards, IsEmpty());
}

// Each amount follows a sprite tag for its currency and ends with a space, also after the last
// one. Dollars show two decimals, 1.5 as "1.50", while coins show none.
TEST(ItemData, TextIsEachRewardFollowedByASpace) {
    ItemData item;
    EXPECT_EQ(item.GetString(), "");
    item.rewards = {{Currency::Dollar, 1.5}, {Currency::Coin, 2500}};
    EXPECT_EQ(item.GetString(), "<sprite index=0>1.50 <sprite index=1>2500 ");
    // The same text can be made from a bare list of rewards, without an item.
    EXPECT_EQ(ItemData::GetListString({{Currency::Voucher, 3}}), "<sprite index=7>3 ");
}

// Spaces and tabs around a name are ignored, but upper and lower case matter. A number is accepted
// only when it belongs to the enumeration, so "10" is a symbol and "12" is not.
TEST(EnumNames, NamesAndNumbersOfTheEnumerationOnly) {
    EXPECT_EQ(ParseSymbolType("Cherry"), SymbolType::Cherry);
    EXPECT_EQ(ParseSymbolType(" HorseShow\t"), SymbolType::HorseShow);
    EXPECT_EQ(ParseSymbolType("10"), SymbolType::Orange);
    // The end marker is itself a named value of the enumeration, so its name parses too.
    EXPECT_EQ(ParseSymbolType("EndSlotSymbols"), SymbolType::EndSlotSymbols);
    EXPECT_EQ(ParseSymbolType("cherry"), std::nullopt);
    EXPECT_EQ(ParseSymbolType("12"), std::nullopt);
    EXPECT_EQ(ParseSymbolType("-1"), std::nullopt);
    EXPECT_EQ(ParseSymbolType(""), std::nullopt);
    EXPECT_EQ(SymbolTypeName(SymbolType::MultipleDollars), "MultipleDollars");
    // A value without a name is written as its number instead of failing.
    EXPECT_EQ(SymbolTypeName(static_cast<SymbolType>(40)), "40");

    EXPECT_EQ(ParseVictoryType("Adjoe"), VictoryType::Adjoe);
    // A leading plus sign is allowed in the number.
    EXPECT_EQ(ParseVictoryType("+2"), VictoryType::EpicWin);
    // Only outer spaces are ignored; one inside the name makes it unknown.
    EXPECT_EQ(ParseVictoryType("Big Win"), std::nullopt);
    EXPECT_EQ(VictoryTypeName(VictoryType::DollarReveal), "DollarReveal");
}

}  // namespace
}  // namespace pw
