#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/csv_data.h"
#include "economy/csv_loader.h"

namespace pw {

// A fault in the game tables, placed where a designer fixes it.
struct TableProblem {
    std::string table;  // "Data/BasicCards"
    // 1-based data rows (the header is not counted); 0 when the whole table is meant.
    int firstRow = 0;
    int lastRow = 0;
    std::vector<std::string> columns;
    std::string message;
    // The file meant, when the table has two and it is not the one the game reads.
    std::string source;
    // 1-based line of the file, the header being line 1; 0 when no single line is meant.
    int line = 0;

    // "Data/BasicCards" row 17, column "Chance": ... (just the message without a table);
    // "Data/BasicCards" (BasicCards.csv) line 18 (row 17), ... for a line of a file.
    std::string Text() const;
};

// What the tables amount to, in the terms a designer balances them by.
struct TableSummary {
    struct General {
        std::int32_t dollarLimit = 0;
        std::int32_t maxCards = 0;
        std::int64_t cardRefreshTimerInSeconds = 0;
        std::int32_t freeSlots = 0;
        std::int32_t maxSlotsMinigameItems = 0;
        std::string slotsMinigamePrize;
    };
    struct Tier {
        std::int32_t index = 0;
        std::int32_t coinsNeeded = 0;
        double fakeMaxPrize = 0;
        std::int32_t minUnits = 0;
        std::int32_t maxUnits = 0;
        std::vector<std::int32_t> options;  // reference payout options inside the unit range
    };
    // Expectations of one weighted draw, with the generator's rule that a shortfall below 100
    // goes to row 0 and rows past 100 are never reached.
    struct Draw {
        double weightSum = 0;
        double coins = 0;
        double vouchers = 0;
        double slotsSpins = 0;
    };
    struct Slice {
        std::int32_t tier = 0;
        int firstRow = 0;
        int lastRow = 0;
        Draw chance;
        Draw chancePoor;
        // A vault holding fewer vouchers than this draws with "ChancePoor".
        double poorBelow = 0;
    };
    struct VictoryTrigger {
        std::string type;
        std::int32_t coinTrigger = 0;
    };
    struct SlotsRow {
        std::string item;
        std::string symbol;
        double chance = 0;
        double chancePoor = 0;
    };
    struct Slots {
        std::int64_t refreshTimer = 0;
        std::int32_t coinPrice = 0;
        std::vector<SlotsRow> rows;
        Draw chance;
        Draw chancePoor;
        double poorBelow = 0;
    };
    struct Cadence {
        std::vector<std::pair<std::int32_t, std::int32_t>> entries;  // NumberItems, NumberTimes
        std::vector<std::int64_t> positions;                         // the first few, for reading
        std::int64_t positionCount = 0;
        std::int64_t cycle = 0;
        // Cards of one full allowance that end in a super win.
        std::vector<std::int32_t> superWinCards;
    };
    struct PermissionStep {
        std::int32_t coins = 0;
        std::int32_t vouchers = 0;
    };

    std::optional<General> general;
    std::vector<Tier> tiers;
    std::vector<Slice> slices;
    std::vector<VictoryTrigger> victories;
    std::optional<Slots> slots;
    std::optional<Cadence> cadence;
    std::optional<Cadence> cadenceFtue;
    std::vector<std::string> ftueItems;
    std::vector<PermissionStep> permissionSteps;

    // Whether the game's configuration build accepts the tables.
    bool configBuilt = false;

    std::vector<TableProblem> problems;
    // Legal but probably not what the designer wants.
    std::vector<std::string> warnings;

    bool ok() const { return problems.empty(); }
};

// Checks the ten game tables as loaded rows: every cell the configuration reads must parse the
// way the game parses it, every tier's wheel slice must be 16 rows whose weights add up to 100,
// every tier's prize unit range must hold a payout option, and the game's configuration build
// must accept them. Unlike the build, it reports every fault, not just the first.
class TableChecker {
  public:
    // The options the reference backend offers, in units (10,000 units = $1.00).
    static constexpr std::array<std::int32_t, 4> kReferencePayoutUnits = {10000, 20000, 50000,
                                                                          100000};

    static constexpr int kPrizesPerTier = 16;

    using Tables = std::map<std::string, std::vector<CSVData>, std::less<>>;

    using LoadErrors = std::map<std::string, std::string, std::less<>>;

    // A table absent from `tables` is reported with its reason from `loadErrors`, or as not
    // loaded.
    static TableSummary Check(const Tables& tables, const LoadErrors& loadErrors = {});

    // The lines of a table file that its format skipped or cut, as faults of that table.
    static std::vector<TableProblem> LineProblems(std::string_view table, std::string_view source,
                                                  const std::vector<TableLineNote>& notes);
};

}  // namespace pw
