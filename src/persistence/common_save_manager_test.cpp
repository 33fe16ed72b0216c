/*
 * Exercises the feature save managers through a simulated host: when they load, when the daily
 * reset runs, and how counters and out-of-range fields behave. A typical test sets the clock,
 * prepares a save object, lets the managers load over a few frames and then reads the record back
 * through Saved(). Since the daily check runs as part of loading, moving the clock and reloading
 * the managers is how a test reaches another day. The parameterised suites feed one such sequence
 * with calendar moments or damaged fields. One test goes through the local save file instead, to
 * cover whole sessions.
 */
#include "persistence/common_save_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/timer_utility.h"
#include "host/log.h"
#include "persistence/feature_save_fixture.h"
#include "persistence/local_file_path_assistant.h"

namespace pw {
namespace {

using ::testing::ElementsAre;
using testing::Utc;

// The load happens a few frames after the clock was set.
void ExpectJustAfter(std::int64_t ticks, DateTime moment) {
    // The difference is signed, so a moment stamped too early fails the first check and one a
    // second or more late fails the second. On failure the actual moment is printed as a date
    // instead of raw ticks.
    const double late = (DateTime(ticks) - moment).TotalSeconds();
    EXPECT_GE(late, 0.0) << DateTime(ticks).ToIso8601();
    EXPECT_LT(late, 1.0) << DateTime(ticks).ToIso8601();
}

class FeatureSaveLoadingTest : public testing::FeatureSaveFixture {};

TEST_F(FeatureSaveLoadingTest, FirstRunSetsUpEveryRecordAndTheSameDayCheckResetsNothing) {
    StartAt(Utc(2026, 3, 1, 9, 30));
    LoadAll();

    ASSERT_TRUE(BasicCardSaveManager::exists());
    ASSERT_TRUE(PrizeCardSaveManager::exists());
    ASSERT_TRUE(LuckySlotsSaveManager::exists());
    ASSERT_TRUE(LuckySpinSaveManager::exists());
    ASSERT_TRUE(AdjoeSaveManager::exists());

    const SaveObject& s = Saved();
    EXPECT_TRUE(s.basic.discovered);
    EXPECT_EQ(s.basic.available, 20);
    // The reset check of the load itself ran on the same day with firstTime false; had it reset
    // again the flag would be false.
    EXPECT_TRUE(s.basic.luckyIsFTUE);
    EXPECT_EQ(s.basic.luckyIndex, 0);
    EXPECT_THAT(s.basic.rewardCount, ElementsAre(0, 0, 0, 0));
    // Only the date is compared, because the stamp is taken some frames after 09:30 and its exact
    // time is not fixed.
    EXPECT_EQ(DateTime(s.basic.generalReset).Date(), Utc(2026, 3, 1));

    EXPECT_TRUE(s.prizes.discovered);
    EXPECT_EQ(DateTime(s.prizes.generalReset).Date(), Utc(2026, 3, 1));
    EXPECT_TRUE(s.adjoe.discovered);

    EXPECT_TRUE(s.luckySlots.discovered);
    EXPECT_THAT(s.luckySlots.rewardCount, ElementsAre(0, 0, 0));
    // The range is half-open, as with GetRandomValue: the lower bound may occur, the upper one may
    // not. The remainder check below expects a value rounded to a step of 500.
    EXPECT_GE(s.luckySlots.jackpot, LuckySlotsSaveController::minRandom);
    EXPECT_LT(s.luckySlots.jackpot, LuckySlotsSaveController::maxRandom);
    EXPECT_EQ(s.luckySlots.jackpot % 500, 0);

    EXPECT_EQ(Count(Currency::LuckySlots), 3);
    EXPECT_EQ(Count(Currency::LuckySpin), 1);
    EXPECT_THAT(s.luckySpin.rewardCount, ElementsAre(0, 0));
}

TEST_F(FeatureSaveLoadingTest, NothingLoadsBeforeTheConfigurationSaveAndInventoryAreReady) {
    CreateFeatureManagers();
    // The managers are looked up by object name because instance() stays null until a manager has
    // loaded, and the test needs to call them before that.
    auto& basic = *loop().Find("BasicCardSaveManager")->GetComponent<BasicCardSaveManager>();
    auto& prizes = *loop().Find("PrizeCardSaveManager")->GetComponent<PrizeCardSaveManager>();

    // The csv manager without a configuration: its tables are not in the test's resources.
    loop().CreateObject("CsvLoadingManager").AddComponent<CsvLoadingManager>();
    CreateSaveManager();
    SaveManager::instance()->LoadSaveFromServer(SaveObject::CreateNew());
    // Ten frames give the load routines ample chance to run on by mistake. The save object is
    // already there, so the configuration is what holds them at their first wait.
    host().RunFrames(10);
    EXPECT_FALSE(BasicCardSaveManager::exists());
    EXPECT_EQ(BasicCardSaveManager::instance(), nullptr);
    EXPECT_FALSE(basic.isLoaded());
    EXPECT_FALSE(Saved().basic.discovered);

    // Until loaded, reads answer defaults and changes are dropped.
    basic.AddAvailable(5);
    basic.AddPlayed(2);
    EXPECT_EQ(basic.GetAvailable(), 0);
    // An empty optional tells the caller that the prize was not stored, unlike the void changes
    // above, which are dropped without a sign.
    EXPECT_FALSE(prizes.AddNewPrize(10, 0).has_value());
    EXPECT_TRUE(prizes.GetAllPrizes().empty());
    EXPECT_EQ(Saved().basic.played, 0);

    // With the configuration handed over, the inventory is the one condition still open, so the
    // next check tests that wait alone.
    CsvLoadingManager::instance()->UseConfiguration(TestConfig(), {});
    host().RunFrames(10);
    EXPECT_FALSE(basic.isLoaded()) << "the inventory manager is not there yet";

    // The inventory arrives after the save object: it exists a frame before it has taken its
    // record, and the spin refills written through it must not be dropped in between.
    CreateInventory();
    host().RunFrames(5);
    EXPECT_TRUE(basic.isLoaded());
    EXPECT_EQ(BasicCardSaveManager::instance(), &basic);
    EXPECT_EQ(basic.GetAvailable(), 20);
    EXPECT_TRUE(Saved().luckySlots.discovered);
    // These counts come from the inventory, not from the feature records. They would stay short if
    // the managers had loaded while the inventory could not yet take the refill.
    EXPECT_EQ(Count(Currency::LuckySlots), 3);
    EXPECT_EQ(Count(Currency::LuckySpin), 1);
}

TEST_F(FeatureSaveLoadingTest, ExistsEndsWithTheManagersObject) {
    LoadAll();
    ASSERT_TRUE(BasicCardSaveManager::exists());
    // The instance slot refers to the component without owning it, so it has to read as null once
    // the object is gone. Each manager type has a slot of its own, which is why the prize manager
    // still exists at the end.
    loop().Find("BasicCardSaveManager")->Destroy();
    host().RunFrames(1);
    EXPECT_FALSE(BasicCardSaveManager::exists());
    EXPECT_EQ(BasicCardSaveManager::instance(), nullptr);
    EXPECT_TRUE(PrizeCardSaveManager::exists());
}

TEST_F(FeatureSaveLoadingTest, LoadLaterOnTheSameDayChangesNothingButRequestsASave) {
    StartAt(Utc(2026, 3, 1, 23, 59, 59));
    SaveObject save = SaveObject::CreateNew();
    save.basic.discovered = true;
    // Midnight and 23:59:59 of one date give the same day number, so almost 24 hours between them
    // still count as no new day.
    save.basic.generalReset = Utc(2026, 3, 1, 0, 0, 0).Ticks();
    save.basic.available = 4;
    CreateServices();
    // The whole record is copied before it is handed in, so the comparison below catches a change
    // to any field that takes part in its equality, not just to the allowance.
    const BasicCardFeatureSave before = save.basic;
    // Only this manager is created, so the single expected save request is its own.
    // CheckAndPerformGeneralReset asks for a save even when nothing was reset.
    CreateManager<BasicCardSaveManager>("BasicCardSaveManager");
    HandIn(save);

    ASSERT_TRUE(BasicCardSaveManager::exists());
    EXPECT_EQ(Saved().basic, before);
    EXPECT_EQ(SaveManager::instance()->saveCounter, 1);
}

// A player whose records were last reset at `lastReset` opens the game at `now`.
struct DayChangeCase {
    std::string name;
    DateTime lastReset;
    DateTime now;
    bool resets;
};

class DailyResetTest : public testing::FeatureSaveFixture,
                       public ::testing::WithParamInterface<DayChangeCase> {};

TEST_P(DailyResetTest, ResetsOnALaterUtcCalendarDayOnly) {
    const DayChangeCase& c = GetParam();
    StartAt(c.now);
    SaveObject save = SaveObject::CreateNew();
    // The fields set here belong to the common base, so one loop serves the different record
    // types. Marking the records as discovered keeps the first-time set-up out of the way; what
    // changes afterwards is the daily check's doing.
    for (FeatureSave* record : std::vector<FeatureSave*>{
             &save.basic, &save.prizes, &save.luckySlots, &save.luckySpin, &save.adjoe}) {
        record->discovered = true;
        record->generalReset = c.lastReset.Ticks();
    }
    // These values differ from what a reset leaves behind (20 cards, index 0, flag false), so both
    // outcomes can be told apart. The play count is set to show that a reset does not touch it.
    save.basic.available = 5;
    save.basic.luckyIndex = 7;
    save.basic.played = 9;
    save.basic.luckyIsFTUE = true;
    save.luckySlots.jackpot = 123'000;
    // Starting from zero makes the refill visible: 0 becomes 3 for the slots and 1 for the wheel
    // on a new day, and stays 0 otherwise.
    save.inventory.items[Currency::LuckySlots] = ProtectedDouble(0);
    save.inventory.items[Currency::LuckySpin] = ProtectedDouble(0);
    LoadAll(save);

    const SaveObject& s = Saved();
    EXPECT_EQ(s.basic.played, 9) << "plays are never reset";
    EXPECT_EQ(s.luckySlots.jackpot, 123'000) << "a discovered record keeps its jackpot";
    if (c.resets) {
        EXPECT_EQ(s.basic.available, 20);
        EXPECT_EQ(s.basic.luckyIndex, 0);
        EXPECT_FALSE(s.basic.luckyIsFTUE);
        // The stamp is the clock's time at the check, not the start of the day, hence the
        // comparison with `now` and its small tolerance.
        ExpectJustAfter(s.basic.generalReset, c.now);
        ExpectJustAfter(s.luckySlots.generalReset, c.now);
        EXPECT_EQ(Count(Currency::LuckySlots), 3);
        EXPECT_EQ(Count(Currency::LuckySpin), 1);
    } else {
        EXPECT_EQ(s.basic.available, 5);
        EXPECT_EQ(s.basic.luckyIndex, 7);
        EXPECT_TRUE(s.basic.luckyIsFTUE);
        // Compared exactly: without a reset the stored moment must stay as it was, including in
        // the cases where the clock lies behind it.
        EXPECT_EQ(s.basic.generalReset, c.lastReset.Ticks());
        EXPECT_EQ(s.luckySlots.generalReset, c.lastReset.Ticks());
        EXPECT_EQ(Count(Currency::LuckySlots), 0);
        EXPECT_EQ(Count(Currency::LuckySpin), 0);
    }
}

// Day numbers count from 0001-01-01, so no case depends on the month, the year or the hours
// elapsed. NextDayAtMidnight resets after one second, while SameDayLastSecond does not after
// almost a day. SameDateAYearLater has the same month and day and an earlier hour, yet its day
// number is 365 higher, so it resets; a check on the day of the year alone would miss it. In the
// ClockBehind cases the stored day is the larger one and nothing happens. NeverReset stores 0
// ticks, which is day 0 and before any current date.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DailyResetTest,
    ::testing::Values(
        DayChangeCase{"SameDayLastSecond", Utc(2026, 3, 1), Utc(2026, 3, 1, 23, 59, 59), false},
        DayChangeCase{"NextDayAtMidnight", Utc(2026, 3, 1, 23, 59, 59), Utc(2026, 3, 2), true},
        DayChangeCase{"YearEnd", Utc(2025, 12, 31, 23, 30), Utc(2026, 1, 1, 0, 10), true},
        DayChangeCase{"LeapYearEnd", Utc(2028, 12, 31, 12), Utc(2029, 1, 1, 0, 0, 1), true},
        DayChangeCase{"IntoLeapDay", Utc(2028, 2, 28, 22), Utc(2028, 2, 29, 1), true},
        DayChangeCase{"WithinLeapDay", Utc(2028, 2, 29, 0, 0, 1), Utc(2028, 2, 29, 23), false},
        DayChangeCase{"OutOfLeapDay", Utc(2028, 2, 29, 23, 59), Utc(2028, 3, 1, 0, 1), true},
        DayChangeCase{"SameDateAYearLater", Utc(2026, 3, 1, 10), Utc(2027, 3, 1, 9), true},
        DayChangeCase{"ClockBehindLastReset", Utc(2026, 3, 2, 8), Utc(2026, 3, 1, 20), false},
        DayChangeCase{"ClockBehindByAYear", Utc(2027, 1, 5), Utc(2026, 12, 31, 23), false},
        DayChangeCase{"NeverReset", DateTime(0), Utc(2026, 3, 1, 12), true}),
    [](const ::testing::TestParamInfo<DayChangeCase>& info) { return info.param.name; });

class ClockTest : public testing::FeatureSaveFixture {};

// Going back in time must neither hand out a day's reset twice nor undo the player's progress.
TEST_F(ClockTest, ABackwardClockNeverGrantsASecondResetForTheSameDay) {
    StartAt(Utc(2026, 3, 1, 12));
    LoadAll();
    host().SetDeviceUtc(Utc(2026, 3, 2, 10));
    // Reloading repeats the check that runs at load, now with the clock on the second day, so the
    // stamp moves to that day.
    ReloadFeatureManagers();
    const std::int64_t dayTwoReset = Saved().basic.generalReset;
    ASSERT_EQ(DateTime(dayTwoReset).Date(), Utc(2026, 3, 2));
    auto* basic = BasicCardSaveManager::instance();
    // Leaves 20 - 8 = 12 cards, and the line below moves the lucky index to 8. Both would be lost
    // if a further reset ran.
    basic->AddAvailable(-8);
    basic->AddPlayed(8);

    // The log is emptied here so that the warning found below must come from the reload with the
    // clock set back.
    Log::Clear();
    host().SetDeviceUtc(Utc(2026, 3, 1, 23));
    ReloadFeatureManagers();
    EXPECT_EQ(Saved().basic.available, 12);
    EXPECT_EQ(Saved().basic.luckyIndex, 8);
    EXPECT_EQ(Saved().basic.generalReset, dayTwoReset);
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "the clock is behind the last reset"));

    // Back on the day already reset: still no second reset.
    host().SetDeviceUtc(Utc(2026, 3, 2, 18));
    // The clock's day now equals the stored day, so neither branch of the check applies: no reset
    // and no warning.
    ReloadFeatureManagers();
    EXPECT_EQ(Saved().basic.available, 12);
    EXPECT_EQ(Saved().basic.generalReset, dayTwoReset);

    // Five minutes into the third day is enough, as only the day number has to be larger than the
    // stored one.
    host().SetDeviceUtc(Utc(2026, 3, 3, 0, 5));
    ReloadFeatureManagers();
    EXPECT_EQ(Saved().basic.available, 20);
    EXPECT_EQ(DateTime(Saved().basic.generalReset).Date(), Utc(2026, 3, 3));
}

TEST_F(ClockTest, TheResetFollowsTheServerCorrectedClockNotTheDevice) {
    StartAt(Utc(2026, 3, 1, 22));
    LoadAll();
    // Leaves 20 - 5 = 15 cards, a count that shows whether the reloads below refilled anything.
    BasicCardSaveManager::instance()->AddAvailable(-5);

    // The device says it is the next day; the server says it is still 23:00 on the first.
    host().SetDeviceUtc(Utc(2026, 3, 2, 9));
    TimerUtility::SetServerDateTime(Utc(2026, 3, 1, 23));
    ReloadFeatureManagers();
    // Going by the device's date would have given 20 here.
    EXPECT_EQ(Saved().basic.available, 15);

    TimerUtility::SetServerDateTime(Utc(2026, 3, 2, 0, 30));
    ReloadFeatureManagers();
    EXPECT_EQ(Saved().basic.available, 20);
    // The stamp holds the server's 00:30 and not the device's 09:00, so later checks compare
    // moments from the same clock.
    ExpectJustAfter(Saved().basic.generalReset, Utc(2026, 3, 2, 0, 30));
}

// A stored moment outside the calendar comes only from a damaged profile; it must not stop the
// daily reset for good.
TEST_F(ClockTest, AStoredResetOutsideTheCalendarCountsAsNever) {
    StartAt(Utc(2026, 3, 1, 12));
    SaveObject save = SaveObject::CreateNew();
    save.basic.discovered = true;
    // The first tick past the calendar. Taken at face value it would give a day later than any
    // real one, and the check would wait for it forever; StoredDay turns it into day 0 instead.
    save.basic.generalReset = DateTime::kMaxTicks + 1;
    save.basic.available = 2;
    LoadAll(save);
    EXPECT_EQ(Saved().basic.available, 20);
    ExpectJustAfter(Saved().basic.generalReset, Utc(2026, 3, 1, 12));
}

// The player closes the game before midnight and opens it after: the state goes through the
// local save file, and the refill happens on the new day only.
TEST_F(ClockTest, ResetAcrossTheYearEndThroughTheSaveFile) {
    // Offline play with a known passphrase lets the test read the written file back itself further
    // down.
    SaveManager::isOnline = false;
    SaveManager::SetLocalCypher("feature-save-test-passphrase-0");
    // One call is one session: start at the given time, load, play some cards and one slot game,
    // quit. The next call continues from what the file holds.
    const auto run = [this](DateTime at, int cardsToPlay) {
        StartAt(at);
        CreateServices();
        CreateFeatureManagers();
        // Inside a lambda a failed ASSERT leaves only the lambda, not the test, so the checks
        // after the sessions still run.
        ASSERT_TRUE(host().RunUntil([] { return BasicCardSaveManager::exists(); }, 10));
        // The wait above watches the basic cards manager alone; the extra frames leave time for
        // the other managers before a slot game is taken from the inventory.
        host().RunFrames(2);
        auto* basic = BasicCardSaveManager::instance();
        basic->AddAvailable(-cardsToPlay);
        basic->AddPlayed(cardsToPlay);
        InventoryManager::instance()->AddCount(Currency::LuckySlots, -1, "slots");
        host().Quit();
    };

    // The first session leaves 20 - 4 = 16 cards and 4 plays. The second begins on a new day, so
    // the cards go back to 20 and the lucky index to 0 before three more are played.
    run(Utc(2025, 12, 31, 23, 50), 4);
    run(Utc(2026, 1, 1, 0, 5), 3);
    const auto written = LocalFilePathAssistant::LoadFile(
        SaveManager::localFile, FilePath::SaveFolder, SaveManager::localCypher());
    ASSERT_TRUE(written.has_value());
    auto read = ReadSaveObject(*written);
    ASSERT_TRUE(read);
    // Reset at 00:05 of the new year (20 cards), then three played.
    EXPECT_EQ(read.value->basic.available, 17);
    // Plays add up over both sessions, 4 + 3 = 7, while the lucky index below counts from the
    // reset and stands at 3.
    EXPECT_EQ(read.value->basic.played, 7);
    EXPECT_EQ(read.value->basic.luckyIndex, 3);
    EXPECT_FALSE(read.value->basic.luckyIsFTUE);
    EXPECT_EQ(DateTime(read.value->basic.generalReset).Date(), Utc(2026, 1, 1));

    // Later the same day: nothing is refilled.
    run(Utc(2026, 1, 1, 19), 0);
    EXPECT_EQ(Saved().basic.available, 17);
    // The second session was refilled to 3 slot games and used one, leaving 2. This session used
    // another without a refill, which leaves 1.
    EXPECT_EQ(Count(Currency::LuckySlots), 1);
}

class RewardCountTest : public testing::FeatureSaveFixture {};

TEST_F(RewardCountTest, CountersCountInRangeAndTheWheelsRestartWithEveryLoad) {
    LoadAll();
    auto* wheel = LuckySpinSaveManager::instance();
    wheel->IncrementRewardCount(1);
    wheel->IncrementRewardCount(1);
    wheel->IncrementRewardCount(0);
    wheel->IncrementRewardCount(2);   // past the end: the table has two rows
    wheel->IncrementRewardCount(-1);  // never a row
    EXPECT_THAT(wheel->GetRewardCountList(), ElementsAre(1, 2));

    auto* basic = BasicCardSaveManager::instance();
    // Index 3 is the last of the four rows, so this also shows that the upper end of the list is
    // still counted.
    basic->IncrementRewardCount(3);
    EXPECT_THAT(basic->GetRewardCountList(), ElementsAre(0, 0, 0, 1));

    ReloadFeatureManagers();
    EXPECT_THAT(LuckySpinSaveManager::instance()->GetRewardCountList(), ElementsAre(0, 0));
    EXPECT_THAT(BasicCardSaveManager::instance()->GetRewardCountList(), ElementsAre(0, 0, 0, 1));

    // Resetting sets the counters to zero but keeps the length of the list, hence four zeros and
    // not an empty list.
    BasicCardSaveManager::instance()->ResetRewardCount();
    EXPECT_THAT(BasicCardSaveManager::instance()->GetRewardCountList(), ElementsAre(0, 0, 0, 0));
}

TEST_F(RewardCountTest, PlayedAndRefreshAreTheRecordsOwn) {
    LoadAll();
    auto* slots = LuckySlotsSaveManager::instance();
    slots->AddPlayed(3);
    // SetRefresh stores the number as given, without a range check, so a small value such as 42
    // comes back unchanged. Limits are applied when a record loads.
    slots->SetRefresh(42);
    EXPECT_EQ(slots->GetPlayed(), 3);
    EXPECT_EQ(slots->GetRefresh(), 42);
    EXPECT_EQ(Saved().luckySlots.played, 3);
    EXPECT_EQ(Saved().luckySlots.refresh, 42);
    EXPECT_EQ(Saved().basic.played, 0);
    slots->ResetPlayed();
    EXPECT_EQ(Saved().luckySlots.played, 0);
}

// Fields of a damaged or hostile save that would leave the game with nothing to play, a countdown
// past the calendar or a counter about to wrap are brought into range when the records load.
struct DamagedFieldCase {
    const char* name;
    // Plain function pointers accept only lambdas without captures, so a check receives the
    // current time as a parameter and reaches managers through instance().
    void (*damage)(SaveObject&);
    void (*check)(const SaveObject&, DateTime now);
};

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

class DamagedFeatureSaveTest : public testing::FeatureSaveFixture,
                               public ::testing::WithParamInterface<DamagedFieldCase> {
  protected:
    // Ten tiers make 9 the last valid index. The two refill timers are set here because the cases
    // below work out their expected cooldown ends from 600 and 300 seconds.
    static Config TenTiers() {
        Config config = TestConfig();
        config.cardTiers.resize(10);
        config.luckySlots.refreshTimer = 600;
        config.luckySpin.refreshTimer = 300;
        return config;
    }
};

TEST_P(DamagedFeatureSaveTest, IsBroughtIntoRangeAndTheGameGoesOn) {
    const DateTime now = Utc(2026, 3, 1, 9);
    StartAt(now);
    SaveObject save = SaveObject::CreateNew();
    // The damage is done before the load, since that is when the records are brought into range.
    // The save is otherwise new, so the first-time set-up runs too unless a case marks the record
    // as discovered.
    GetParam().damage(save);
    LoadAll(std::move(save), TenTiers());
    // Stops here if loading failed, because some checks use instance() without testing it for
    // null.
    ASSERT_TRUE(BasicCardSaveManager::exists());
    GetParam().check(Saved(), now);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedFeatureSaveTest,
    ::testing::Values(
        DamagedFieldCase{"TierPastTheTable", [](SaveObject& s) { s.basic.tier = 10; },
                         [](const SaveObject& s, DateTime) { EXPECT_EQ(s.basic.tier, 9); }},
        DamagedFieldCase{"TierAtTheLimit", [](SaveObject& s) { s.basic.tier = kInt32Max; },
                         [](const SaveObject& s, DateTime) {
                             EXPECT_EQ(s.basic.tier, 9);
                             BasicCardSaveManager::instance()->IncrementTier();
                             // The table's end is enforced at load, not by IncrementTier: from the
                             // corrected 9 the tier moves on to 10. Without the correction, the
                             // step would have started from the largest 32-bit value.
                             EXPECT_EQ(s.basic.tier, 10);
                         }},
        DamagedFieldCase{"NegativeTier", [](SaveObject& s) { s.basic.tier = -3; },
                         [](const SaveObject& s, DateTime) { EXPECT_EQ(s.basic.tier, 0); }},
        DamagedFieldCase{"TierInTheTableIsKept", [](SaveObject& s) { s.basic.tier = 9; },
                         [](const SaveObject& s, DateTime) { EXPECT_EQ(s.basic.tier, 9); }},
        DamagedFieldCase{"CardCooldownPastItsLength",
                         [](SaveObject& s) { s.basic.refresh = DateTime::kMaxTicks; },
                         [](const SaveObject& s, DateTime now) {
                             // The latest end the feature could set from now is one full period
                             // ahead, so the cooldown is cut to about 10:00.
                             ExpectJustAfter(s.basic.refresh, now.AddSeconds(3600));
                         }},
        DamagedFieldCase{"CardCooldownBeforeTheCalendar",
                         [](SaveObject& s) { s.basic.refresh = kInt64Min; },
                         [](const SaveObject& s, DateTime) { EXPECT_EQ(s.basic.refresh, 0); }},
        DamagedFieldCase{"RunningCardCooldownIsKept",
                         [](SaveObject& s) { s.basic.refresh = Utc(2026, 3, 1, 9, 30).Ticks(); },
                         [](const SaveObject& s, DateTime) {
                             // 09:30 lies between now, 09:00, and the latest possible end, 10:00,
                             // so a genuine cooldown passes through unchanged.
                             EXPECT_EQ(s.basic.refresh, Utc(2026, 3, 1, 9, 30).Ticks());
                         }},
        DamagedFieldCase{"SlotsRefillOutsideTheCalendar",
                         [](SaveObject& s) {
                             s.luckySlots.refresh = kInt64Max;
                             s.luckySpin.refresh = kInt64Min;
                         },
                         [](const SaveObject& s, DateTime now) {
                             // The two records use different units: the slots store ticks, the
                             // wheel stores Unix seconds. The slots' end is therefore compared as
                             // a date, about 09:10, while the wheel's lower bound is the
                             // calendar's first moment converted to seconds.
                             ExpectJustAfter(s.luckySlots.refresh, now.AddSeconds(600));
                             EXPECT_EQ(s.luckySpin.refresh,
                                       TimerUtility::ConvertToTimestamp(DateTime::MinValue()));
                         }},
        DamagedFieldCase{"WheelCooldownInUnixSecondsPastItsLength",
                         [](SaveObject& s) { s.luckySpin.refresh = kInt64Max; },
                         [](const SaveObject& s, DateTime now) {
                             // `now` was taken before the load, which runs some frames later. In
                             // whole seconds the clock may have moved on by one in between, so
                             // both `end` and `end + 1` are accepted.
                             const std::int64_t end = TimerUtility::ConvertToTimestamp(now) + 300;
                             EXPECT_GE(s.luckySpin.refresh, end);
                             EXPECT_LE(s.luckySpin.refresh, end + 1);
                         }},
        DamagedFieldCase{"CountersAtTheirLimitsStayThere",
                         [](SaveObject& s) {
                             s.basic.discovered = true;  // so no first-day reset clears them
                             // 08:00 on the same date as the test's 09:00, so the daily check
                             // finds nothing to do and the values below survive the load.
                             s.basic.generalReset = Utc(2026, 3, 1, 8).Ticks();
                             s.basic.played = kInt32Max;
                             s.basic.luckyIndex = kInt32Max;
                             s.luckySlots.played = kInt32Max;
                             s.luckySlots.jackpot = kInt32Max;
                         },
                         [](const SaveObject& s, DateTime) {
                             // One played card touches two counters at the limit, the plays and
                             // the lucky index. Plain 32-bit addition would overflow in both; they
                             // are expected to stay at 2147483647.
                             BasicCardSaveManager::instance()->AddPlayed(1);
                             LuckySlotsSaveManager::instance()->AddPlayed(1);
                             LuckySlotsSaveManager::instance()->UpdateJackpot(1);
                             EXPECT_EQ(s.basic.played, kInt32Max);
                             EXPECT_EQ(s.basic.luckyIndex, kInt32Max);
                             EXPECT_EQ(s.luckySlots.played, kInt32Max);
                             EXPECT_EQ(s.luckySlots.jackpot, kInt32Max);
                         }},
        DamagedFieldCase{"AnAllowanceAtTheBottomStaysThere",
                         [](SaveObject& s) {
                             s.basic.discovered = true;
                             s.basic.generalReset = Utc(2026, 3, 1, 8).Ticks();
                             s.basic.available = kInt32Min;
                         },
                         [](const SaveObject& s, DateTime) {
                             // The same rule at the other end: -2147483648 - 1 does not fit in 32
                             // bits, so the allowance stays where it is instead of turning into a
                             // large positive number.
                             BasicCardSaveManager::instance()->AddAvailable(-1);
                             EXPECT_EQ(s.basic.available, kInt32Min);
                         }}),
    [](const ::testing::TestParamInfo<DamagedFieldCase>& info) { return info.param.name; });

TEST_F(DamagedFeatureSaveTest, EachChangeIsLoggedAsAWarning) {
    StartAt(Utc(2026, 3, 1, 9));
    SaveObject save = SaveObject::CreateNew();
    save.basic.tier = 10;
    // Both fields are damaged in one save, so the test also shows that correcting the tier does
    // not keep the cooldown from being corrected and logged.
    save.basic.refresh = kInt64Max;
    LoadAll(std::move(save), TenTiers());
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "the saved tier 10 is not in the tier table"));
    // The text before the colon is the feature name handed to BringRefreshIntoRange, which tells
    // apart the warnings of features that share this message.
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Basic cards: the saved end of the cooldown"));
}

}  // namespace
}  // namespace pw
