/*
 * Runs the table loading end to end against real files. A test writes tables into the fixture's
 * folder, restarts the host on it and spawns the manager, then runs the host until
 * `loadingFinished` is set or the time is up. What it checks afterwards is the built
 * configuration, the error entries in the log and the sheets left in `CSVLoader`'s cache. That
 * cache is static and outlives a host, so the fixture clears it around each test. Tables have to
 * be on disk before `Start`, because spawning the manager begins the loading.
 */
#include "economy/csv_loading_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "economy/csv_loader.h"
#include "economy/csv_test_support.h"
#include "host/log.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Copies the texts in log order, so a test can check how many errors were logged as well as their
// wording.
std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& entry : Log::Entries()) {
        if (entry.level == LogLevel::Error) {
            out.push_back(entry.text);
        }
    }
    return out;
}

// The ten tables as comma-separated text, by table name.
std::map<std::string, std::string> CsvTables() {
    // The rows carry cases the tests depend on: "1,500" is quoted because its comma would
    // otherwise split the cell, SuperWin has no trigger, and `prize` exists so that General can
    // name it. The map is built anew on each call, so a caller may change or index its own copy.
    return {
        {"Items", "Item_Id,Dollar,Coin,Voucher\ngold,,2500,\ncash,0.05,,\nprize,,,5\n"},
        {"General",
         "DollarLimit,MaxCards,CardRefreshTimerInSeconds,FreeSlots,MaxSlotsMinigameItems,"
         "SlotsMinigamePrize\n50,20,86400,3,10,prize\n"},
        {"CardTiers",
         "Tier_Id,Coins_to_LevelUP,FakeMaxPrizeInDollars,MinUnits,MaxUnits\n"
         "0,0,1,1,2\n1,\"1,500\",5,2,8\n"},
        {"VictoryTypes", "VictoryType,CoinTrigger\nBigWin,1000\nSuperWin,\n"},
        {"BasicCards", "Item_Id,Tier_Id,Chance,ChancePoor\ngold,0,99.99,100\ncash,0,0.01,0\n"},
        {"LuckySlots",
         "Item_Id,Reward_Id,Chance,Symbol_Id,RefreshTimer,CoinPrice\n"
         "gold,0,100,Cherry,600,50\n"},
        {"BasicCards_FTUE", "Item_Id\ncash\n"},
        {"LuckyCardCadence", "NumberItems,NumberTimes\n5,1\n"},
        {"LuckyCardCadence_FTUE", "NumberItems,NumberTimes\n2,2\n"},
        {"AdJoePermissionRewards", "COINS\n100\n250\n"},
    };
}

// Restores the working directory on every path out of a test.
class WorkingDirectory {
  public:
    // The initializer list runs before the body, so `old_` holds the directory from before the
    // change.
    explicit WorkingDirectory(const std::filesystem::path& path)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

// Adds nothing to `Component`; it gives a test something to start a loader routine on without
// involving the manager.
class SheetProbe : public Component {};

class CsvLoadingManagerTest : public testing::HostFixture {
  protected:
    // Without the clearing, a table cached by an earlier test could be served in place of the file
    // this test writes.
    void SetUp() override {
        HostFixture::SetUp();
        CSVLoader::ClearCache();
        std::filesystem::create_directories(data());
    }
    void TearDown() override {
        HostFixture::TearDown();
        CSVLoader::ClearCache();
    }

    std::filesystem::path data() const { return dir_->path() / "res" / "Data"; }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on return. Writing a name again replaces the file, which is how tests swap one table after
    // `WriteAllCsv`. Binary mode keeps line feeds as given on every platform.
    void WriteCsv(const std::string& name, const std::string& text) {
        std::ofstream(data() / (name + ".csv"), std::ios::binary) << text;
    }
    // Packed text sketched with '|' and '#' for the separators.
    void WritePacked(const std::string& name, const std::string& sketch) {
        // The packed form has a file name of its own, so it can lie beside the comma-separated
        // form of the same table.
        std::ofstream(data() / (name + "Binary.bytes"), std::ios::binary) << Packed(sketch);
    }
    void WriteAllCsv() {
        for (const auto& [name, text] : CsvTables()) {
            WriteCsv(name, text);
        }
    }

    // A fresh host on the fixture folder, with the manager created as the startup scene does.
    void StartHost() {
        // The root is the parent of `Data`, so the table name "Data/Items" leads to
        // `res/Data/Items.csv`.
        auto options = DefaultOptions();
        options.resourceRoot = (dir_->path() / "res").string();
        Restart(options);
    }
    // Returns with the loading under way but not finished; the caller still has to run the host.
    CsvLoadingManager& Start() {
        StartHost();
        CsvLoadingManager::SpawnInstance();
        return *CsvLoadingManager::instance();
    }
    // False means the flag was not set within the limit, so callers assert on the result before
    // reading the configuration.
    bool RunUntilLoaded(CsvLoadingManager& manager) {
        return host().RunUntil([&] { return manager.loadingFinished; }, 10);
    }
};

TEST_F(CsvLoadingManagerTest, LoadsBothFormatsAndBuildsTheConfiguration) {
    WriteAllCsv();
    // Packed is looked for first: this comma-separated Items must lose.
    WriteCsv("Items", "Item_Id,Coin\ngold,1\n");
    // Each packed row ends with an entry separator before its line separator, while the header
    // does not. The values equal those of the usual Items table, so a Coin of 1 for gold would
    // show that the wrong file was read.
    WritePacked("Items", "Item_Id|Dollar|Coin|Voucher#gold||2500||#cash|0.05|||#prize|||5|#");
    // The thousands comma needs no quotes here, since a comma separates nothing in packed text.
    // MinUnits holds the sign U+2248 instead of a number.
    WritePacked("CardTiers",
                "Tier_Id|Coins_to_LevelUP|FakeMaxPrizeInDollars|MinUnits|MaxUnits#"
                "0|0|1|1|2|#1|1,500|5|\u2248|8|#");
    // Exported with a byte-order mark.
    WriteCsv("General", "\xEF\xBB\xBF" + CsvTables()["General"]);

    CsvLoadingManager& manager = Start();
    EXPECT_FALSE(manager.loadingFinished);
    EXPECT_EQ(manager.config, Config{});
    ASSERT_TRUE(RunUntilLoaded(manager));

    const Config& c = manager.config;
    EXPECT_EQ(c.general.dollarLimit, 50);
    EXPECT_EQ(c.general.slotsMinigamePrize.nameId, "prize");
    ASSERT_THAT(c.cardTiers, SizeIs(2));
    // "1,500" is read as 1500 and the U+2248 sign as a MinUnits of 1. The comma-separated
    // CardTiers has 2 in that place, so the 1 also shows that the packed table was used.
    EXPECT_EQ(c.cardTiers[1], (TierData{1, 1500, 5.0, 1, 8}));
    ASSERT_THAT(c.basicCardRewards, SizeIs(2));
    // Gold fills just the Coin column of Items, so its empty Dollar and Voucher cells must add no
    // rewards.
    EXPECT_THAT(c.basicCardRewards[0].item.rewards,
                ElementsAre(CurrencyValue(Currency::Coin, 2500)));
    EXPECT_TRUE(c.basicCardRewards_FTUE.at(0).hasDollars);
    // SuperWin has an empty CoinTrigger and is left out instead of being listed with 0.
    EXPECT_THAT(c.victoryTypes, ElementsAre(VictoryTier{VictoryType::BigWin, 1000}));
    EXPECT_EQ(c.luckySlots, (SpinParams{1, 600, 50}));
    EXPECT_THAT(c.luckyCardCadence_FTUE, ElementsAre(Cadence{2, 2}));
    EXPECT_THAT(manager.AdJoePermissionRewards, ElementsAre(100, 250));
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    // Nothing keeps running once the configuration is built.
    EXPECT_EQ(manager.RunningRoutines(), 0u);
    // Twelve files were written for ten tables; the two that exist in both forms are cached once
    // each.
    EXPECT_THAT(CSVLoader::loadedCsv, SizeIs(10));
}

TEST_F(CsvLoadingManagerTest, CachedTableCallsBackAtOnceWithTheSameList) {
    WriteAllCsv();
    CsvLoadingManager& manager = Start();
    ASSERT_TRUE(RunUntilLoaded(manager));

    auto& probe = loop().CreateObject("probe").AddComponent<SheetProbe>();
    const std::vector<CSVData>* got = nullptr;
    // The host is not run between this call and the check below, so the callback must have
    // happened inside `StartRoutine`.
    probe.StartRoutine(CSVLoader::LoadMultipleAsync(
        "Data/Items", [&](const std::vector<CSVData>& rows) { got = &rows; }));
    ASSERT_NE(got, nullptr);
    // Comparing addresses shows that the callback received the cached list itself and not a copy.
    EXPECT_EQ(got, CSVLoader::GetCsvSheet("Data/Items"));
    EXPECT_THAT(*got, SizeIs(3));
}

TEST_F(CsvLoadingManagerTest, TableFoundNowhereGivesAnUncachedEmptyList) {
    // The manager is not spawned, so the probe's request is the one load in progress.
    StartHost();
    auto& probe = loop().CreateObject("probe").AddComponent<SheetProbe>();
    int calls = 0;
    // Starts at a value no empty list can give, so the later 0 must come from the callback.
    std::size_t size = 99;
    probe.StartRoutine(
        CSVLoader::LoadMultipleAsync("Data/Nothing", [&](const std::vector<CSVData>& rows) {
            ++calls;
            size = rows.size();
        }));
    EXPECT_EQ(calls, 0);  // the reads happen off the main thread
    ASSERT_TRUE(host().RunUntil([&] { return calls > 0; }, 5));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(CSVLoader::GetCsvSheet("Data/Nothing"), nullptr);
}

TEST_F(CsvLoadingManagerTest, FileInTheWorkingDirectoryComesBeforeTheResource) {
    WriteAllCsv();
    const auto work = dir_->path() / "work";
    std::filesystem::create_directories(work / "Data");
    // The file name is the table name without an extension, taken relative to the working
    // directory. Its single value 7 cannot be confused with the resource's 100 and 250.
    std::ofstream(work / "Data" / "AdJoePermissionRewards", std::ios::binary) << "COINS\n7\n";
    // Must come before `Start`, since relative paths resolve against the directory current at the
    // time of the read. A failed ASSERT returns early, and the destructor still restores the old
    // directory.
    WorkingDirectory cwd(work);
    CsvLoadingManager& manager = Start();
    ASSERT_TRUE(RunUntilLoaded(manager));
    EXPECT_THAT(manager.AdJoePermissionRewards, ElementsAre(7));
}

TEST_F(CsvLoadingManagerTest, MissingTableLeavesLoadingUnfinished) {
    WriteAllCsv();
    std::filesystem::remove(data() / "LuckyCardCadence_FTUE.csv");
    CsvLoadingManager& manager = Start();
    // Runs for a fixed time because the flag is expected to stay unset.
    host().RunFor(5);
    EXPECT_FALSE(manager.loadingFinished);
    const auto errors = Errors();
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("\"Data/LuckyCardCadence_FTUE\""));
    // The other nine tables are present, yet no part of the configuration is filled in from them.
    EXPECT_EQ(manager.config, Config{});
}

TEST_F(CsvLoadingManagerTest, MalformedNumberNamesTableRowAndColumn) {
    WriteAllCsv();
    WriteCsv("CardTiers",
             "Tier_Id,Coins_to_LevelUP,FakeMaxPrizeInDollars,MinUnits,MaxUnits\n"
             "0,0,1,1,2\n1,100,5,two,8\n");
    CsvLoadingManager& manager = Start();
    host().RunFor(5);
    EXPECT_FALSE(manager.loadingFinished);
    const auto errors = Errors();
    ASSERT_THAT(errors, SizeIs(1));
    // Rows are counted from 1 after the header: "0,0,1,1,2" is row 1 and the line with "two" is
    // row 2.
    EXPECT_THAT(errors[0], HasSubstr("\"Data/CardTiers\" row 2, column \"MinUnits\": \"two\""));
}

TEST_F(CsvLoadingManagerTest, PackedTableWithARepeatedColumnStopsTheLoading) {
    WriteAllCsv();
    // A valid Items.csv is still there from `WriteAllCsv`. The checks below show that a faulty
    // packed table ends the load instead of falling back to it.
    WritePacked("Items", "Item_Id|Coin|Coin#gold|1|2|#");
    CsvLoadingManager& manager = Start();
    host().RunFor(5);
    EXPECT_FALSE(manager.loadingFinished);
    const auto errors = Errors();
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("\"Data/Items\""));
    EXPECT_THAT(errors[0], HasSubstr("\"Coin\""));
    EXPECT_EQ(CSVLoader::GetCsvSheet("Data/Items"), nullptr);
    // It stops waiting for a table that cannot come.
    EXPECT_EQ(manager.RunningRoutines(), 0u);
}

TEST_F(CsvLoadingManagerTest, RepeatedItemIsLoggedAndTheRestLoads) {
    WriteAllCsv();
    WriteCsv("Items", "Item_Id,Coin\ngold,2500\ncash,1\ngold,3\nprize,4\n");
    CsvLoadingManager& manager = Start();
    ASSERT_TRUE(RunUntilLoaded(manager));
    const auto errors = Errors();
    // One repeated item gives two entries: the first names the item, the second is checked by its
    // prefix alone.
    ASSERT_THAT(errors, SizeIs(2));
    EXPECT_EQ(errors[0], "exception: gold");
    EXPECT_THAT(errors[1], ::testing::StartsWith("exception: "));
    // The first gold row wins, giving 2500, and the later 3 is dropped.
    EXPECT_THAT(manager.config.basicCardRewards[0].item.rewards,
                ElementsAre(CurrencyValue(Currency::Coin, 2500)));
}

TEST_F(CsvLoadingManagerTest, ConfigurationBuiltElsewhereStopsTheLoading) {
    // No tables at all: without the handed-in configuration this would fail.
    CsvLoadingManager& manager = Start();
    Config built;
    built.general.maxAvailableCards = 12;
    // Called while the loading started by `Start` is still pending. The run that follows gives
    // that loading time to log an error if it had not been stopped.
    manager.UseConfiguration(built, {5});
    host().RunFor(5);
    EXPECT_TRUE(manager.loadingFinished);
    EXPECT_EQ(manager.config.general.maxAvailableCards, 12);
    EXPECT_THAT(manager.AdJoePermissionRewards, ElementsAre(5));
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace pw
