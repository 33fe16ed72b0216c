/*
 * Examines the loaded configuration tables and fills a summary with problems, warnings and derived
 * figures such as expected payouts and super win cards. The order of the checks matters: items
 * come first because rewards are looked up by id, card tiers come before the basic cards that are
 * sliced by tier, and the general settings come before the cadences that need the card allowance.
 * A cell that cannot be read is reported where it is read and yields an empty value, so one pass
 * can report many faults. After the checks, the game's own builder runs on the same tables, and
 * what it adds is merged into the summary.
 */
#include "economy/table_checker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "economy/config_builder.h"
#include "economy/currency.h"
#include "economy/symbol_type.h"
#include "economy/victory_type.h"
#include "host/invariant.h"

namespace pw {

namespace {

// Weights are meant to add up to exactly 100; this only absorbs decimal-to-binary noise.
constexpr double kWeightTolerance = 1e-6;

// Enough to show a cadence's shape without listing a pathological one in full.
constexpr std::size_t kShownPositions = 12;
// Bounds the loop in CheckCadence, since MaxCards comes from a table and could be as large as a
// 32-bit number allows.
constexpr std::int32_t kMaxSimulatedCards = 100000;

std::string Quote(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

// Used for doubles in messages because std::to_string would give them six decimals.
std::string Number(double value) {
    return Invariant::Shortest(value);
}

// Built from the same constant that CheckCardTiers tests against, so the message cannot drift from
// the rule.
std::string ReferenceOptions() {
    std::string out;
    for (const auto units : TableChecker::kReferencePayoutUnits) {
        if (!out.empty()) {
            out += ", ";
        }
        out += std::to_string(units);
    }
    return out;
}

// Drops the character wherever it stands, so "12,000" becomes "12000", and so does "1,2000".
std::string RemoveAll(std::string_view text, char c) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (ch != c) {
            out += ch;
        }
    }
    return out;
}

// Amounts and weights must be finite in single precision, as the game keeps them.
std::optional<double> Finite(std::string_view text) {
    const auto value = Invariant::ParseDouble(text);
    // 1e39 is finite as a double but not as a float, so it is refused. The returned value is still
    // the double; callers narrow it themselves.
    if (!value || !std::isfinite(static_cast<float>(*value))) {
        return std::nullopt;
    }
    return value;
}

// What the later checks need to know of an item. The other currencies leave no total here and
// count only towards the first value.
struct ItemInfo {
    int row = 0;
    // First reward in currency order, as the generator's vault rule reads it.
    std::optional<double> firstValue;
    double coins = 0;
    double vouchers = 0;
    double slotsSpins = 0;
};

// One parsed row of a reward table. A field that could not be read keeps its default, and the item
// is null for an unknown id. The pointer leads into the Checker's item map, so a row must not
// outlive the Checker.
struct RewardRow {
    const ItemInfo* item = nullptr;
    std::optional<std::int32_t> tierId;
    double chance = 0;
    double chancePoor = 0;
    SymbolType symbol = SymbolType::None;
};

// Made for a single run: the item map, the tier count and the summary accumulate, so a second Run
// on the same object would report the items as duplicates. It keeps references to the tables and
// the summary, which must outlive it.
class Checker {
  public:
    Checker(const TableChecker::Tables& tables, const TableChecker::LoadErrors& loadErrors,
            TableSummary& out)
        : tables_(tables), loadErrors_(loadErrors), out_(out) {}

    void Run() {
        CheckItems();
        CheckGeneral();
        CheckCardTiers();
        CheckVictoryTypes();
        CheckBasicCards();
        CheckLuckySlots();
        CheckFtueRewards();
        out_.cadence = CheckCadence(ConfigBuilder::LuckyCardCadenceSheet);
        out_.cadenceFtue = CheckCadence(ConfigBuilder::LuckyCardCadenceFtueSheet);
        // Without general settings no cards are simulated and the list is empty for that reason
        // alone, so the warning needs both results.
        if (out_.cadence && out_.general && out_.cadence->superWinCards.empty()) {
            Warn("Data/LuckyCardCadence: no card of a " + std::to_string(out_.general->maxCards) +
                 "-card allowance ends in a super win");
        }
        CheckPermissionRewards();
    }

  private:
    // A null result means the absence has already been reported, with the loader's reason if there
    // is one, and the caller just stops. A table that loaded without rows is not null, so each
    // caller decides whether being empty is a fault.
    const std::vector<CSVData>* Table(std::string_view name) {
        const auto it = tables_.find(name);
        if (it == tables_.end()) {
            const auto reason = loadErrors_.find(name);
            Problem(name, 0, {},
                    reason == loadErrors_.end() ? "the table is not loaded" : reason->second);
            return nullptr;
        }
        return &it->second;
    }

    // Row 0 stands for the table as a whole; TableProblem::Text then leaves the row out.
    void Problem(std::string_view table, int row, std::vector<std::string> columns,
                 std::string message) {
        ProblemRows(table, row, row, std::move(columns), std::move(message));
    }

    void ProblemRows(std::string_view table, int firstRow, int lastRow,
                     std::vector<std::string> columns, std::string message) {
        // Source and line stay unset because these checks see only parsed rows. LineProblems fills
        // them for the notes that carry a line.
        out_.problems.push_back(TableProblem{
            std::string(table), firstRow, lastRow, std::move(columns), std::move(message), {}, 0});
    }

    void Warn(std::string text) { out_.warnings.push_back(std::move(text)); }

    // A column no row has is a misspelt or forgotten header.
    bool RequireColumns(std::string_view table, const std::vector<CSVData>& rows,
                        std::initializer_list<std::string_view> columns) {
        // Each missing column is reported before the result is returned, not just the first. With
        // no rows at all, every requested column counts as missing, which is why several callers
        // look at an empty table before calling this.
        bool all = true;
        for (const auto column : columns) {
            const bool present = std::any_of(
                rows.begin(), rows.end(), [&](const CSVData& row) { return row.Contains(column); });
            if (!present) {
                Problem(table, 0, {std::string(column)}, "the column is missing");
                all = false;
            }
        }
        return all;
    }

    // Reports a cell that does not parse, with its own wording for an empty one, and leaves the
    // caller to go on with an empty optional. A range is not checked here; that is the job of
    // AtLeast.
    std::optional<std::int32_t> Int32(std::string_view table, int row, std::string_view column,
                                      std::string_view cell) {
        if (auto value = Invariant::ParseInt32(cell)) {
            return value;
        }
        Problem(table, row, {std::string(column)},
                cell.empty() ? "the cell is empty; a whole number is needed"
                             : Quote(cell) + " is not a whole number");
        return std::nullopt;
    }

    std::optional<std::int64_t> Int64(std::string_view table, int row, std::string_view column,
                                      std::string_view cell) {
        if (auto value = Invariant::ParseInt64(cell)) {
            return value;
        }
        Problem(table, row, {std::string(column)},
                cell.empty() ? "the cell is empty; a whole number is needed"
                             : Quote(cell) + " is not a whole number");
        return std::nullopt;
    }

    // Also refuses a number too large for single precision, through Finite.
    std::optional<double> Real(std::string_view table, int row, std::string_view column,
                               std::string_view cell) {
        if (auto value = Finite(cell)) {
            return value;
        }
        Problem(table, row, {std::string(column)},
                cell.empty() ? "the cell is empty; a number is needed"
                             : Quote(cell) + " is not a number");
        return std::nullopt;
    }

    // T is deduced from both the value and the minimum, so their types must agree. That is why
    // 64-bit values are compared with std::int64_t{0}; a plain 0 would not compile.
    template <typename T>
    bool AtLeast(std::string_view table, int row, std::string_view column,
                 const std::optional<T>& value, T minimum) {
        // Silent, because the reader that failed to produce the value has already reported the
        // cell.
        if (!value) {
            return false;
        }
        if (*value < minimum) {
            Problem(
                table, row, {std::string(column)},
                "must be at least " + std::to_string(minimum) + ", not " + std::to_string(*value));
            return false;
        }
        return true;
    }

    // Fills the item map that Item() searches. If the table is missing or has no id column the map
    // stays empty, and the later checks report their item ids as unknown.
    void CheckItems() {
        constexpr std::string_view table = ConfigBuilder::ItemsSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        if (!RequireColumns(table, *rows, {"Item_Id"})) {
            return;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const CSVData& row = (*rows)[i];
            // Rows count from 1, which leaves 0 free to mean the whole table.
            const int rowNumber = static_cast<int>(i) + 1;
            const std::string_view id = row["Item_Id"];
            if (id.empty()) {
                Problem(table, rowNumber, {"Item_Id"}, "the item id is empty");
                continue;
            }
            ItemInfo info;
            info.row = rowNumber;
            // The walk follows the currency list, not the column order of the sheet, so the first
            // filled-in currency of that list supplies the first value.
            for (const Currency currency : CurrencyExtensions::GetList()) {
                const std::string name = CurrencyName(currency);
                const std::string_view cell = row[name];
                // An empty cell means the item does not pay this currency. A written 0 is
                // different: it becomes the first value if nothing came before it.
                if (cell.empty()) {
                    continue;
                }
                const auto value = Real(table, rowNumber, name, cell);
                // Only the bad amount is left out. The item is still registered, so rows that name
                // it do not add follow-up problems.
                if (!value) {
                    continue;
                }
                // Amounts are kept in single precision.
                const double amount = static_cast<float>(*value);
                if (!info.firstValue) {
                    info.firstValue = amount;
                }
                if (currency == Currency::Coin) {
                    info.coins += amount;
                } else if (currency == Currency::Voucher) {
                    info.vouchers += amount;
                } else if (currency == Currency::LuckySlots) {
                    info.slotsSpins += amount;
                }
            }
            // emplace leaves an existing entry untouched and returns it, so the first definition
            // wins and its row can be named in the message.
            const auto [it, inserted] = items_.emplace(id, info);
            if (!inserted) {
                Problem(table, rowNumber, {"Item_Id"},
                        Quote(id) + " is already defined in row " + std::to_string(it->second.row) +
                            "; the game keeps the first and drops this row");
            }
        }
    }

    // Null for an unknown id and also for an empty one, since CheckItems never stores an empty id.
    const ItemInfo* Item(std::string_view id) const {
        const auto it = items_.find(id);
        return it == items_.end() ? nullptr : &it->second;
    }

    void CheckGeneral() {
        constexpr std::string_view table = ConfigBuilder::GeneralSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        if (rows->empty()) {
            Problem(table, 0, {}, "the table has no rows; the game reads its first row");
            return;
        }
        const CSVData& row = rows->front();
        // All five numbers are read before any of them is judged, so a single pass reports every
        // bad cell of the row.
        const auto dollarLimit = Int32(table, 1, "DollarLimit", row["DollarLimit"]);
        const auto maxCards = Int32(table, 1, "MaxCards", row["MaxCards"]);
        const auto refresh =
            Int64(table, 1, "CardRefreshTimerInSeconds", row["CardRefreshTimerInSeconds"]);
        const auto freeSlots = Int32(table, 1, "FreeSlots", row["FreeSlots"]);
        const auto maxItems =
            Int32(table, 1, "MaxSlotsMinigameItems", row["MaxSlotsMinigameItems"]);
        bool ok = dollarLimit.has_value();
        // AtLeast stands on the left of && on purpose: it must run even when an earlier field
        // failed, or its problem would go unreported.
        ok = AtLeast(table, 1, "MaxCards", maxCards, 1) && ok;
        ok = AtLeast(table, 1, "CardRefreshTimerInSeconds", refresh, std::int64_t{0}) && ok;
        ok = AtLeast(table, 1, "FreeSlots", freeSlots, 0) && ok;
        // The minigame's bar is filled by items / maximum.
        ok = AtLeast(table, 1, "MaxSlotsMinigameItems", maxItems, 1) && ok;
        const std::string_view prize = row["SlotsMinigamePrize"];
        // Relies on CheckItems having run.
        const ItemInfo* prizeItem = Item(prize);
        if (prizeItem == nullptr) {
            Problem(table, 1, {"SlotsMinigamePrize"},
                    prize.empty() ? "the cell is empty; an item id is needed"
                                  : Quote(prize) + " is not an item of \"Data/Items\"");
            ok = false;
        } else if (prizeItem->vouchers > 0) {
            Warn("Data/General: the minigame prize " + Quote(prize) +
                 " pays vouchers, which the inventory does not hold; they would be shown and "
                 "not paid");
        }
        // The settings are stored only when every field holds, so the optionals can be
        // dereferenced here and later readers get a complete set. A prize that pays vouchers is
        // only a warning and does not prevent this.
        if (ok) {
            out_.general = TableSummary::General{*dollarLimit, *maxCards, *refresh,
                                                 *freeSlots,   *maxItems, std::string(prize)};
        }
    }

    void CheckCardTiers() {
        constexpr std::string_view table = ConfigBuilder::CardTiersSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        // Counts every row, including those found invalid below, because tiers go by position. It
        // is set before the early returns so that CheckBasicCards can cut its slices even when
        // this table has faults.
        tierCount_ = static_cast<std::int32_t>(rows->size());
        // Comes before RequireColumns, which would otherwise report five missing columns for a
        // table that merely has no rows.
        if (rows->empty()) {
            Problem(table, 0, {}, "the table has no rows; the game needs at least one card tier");
            return;
        }
        if (!RequireColumns(
                table, *rows,
                {"Tier_Id", "Coins_to_LevelUP", "FakeMaxPrizeInDollars", "MinUnits", "MaxUnits"})) {
            return;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const CSVData& row = (*rows)[i];
            const int r = static_cast<int>(i) + 1;
            const auto index = Int32(table, r, "Tier_Id", row["Tier_Id"]);
            // Spreadsheets write thousands as "12,000"; the game reads them without the commas.
            const auto coins =
                Int32(table, r, "Coins_to_LevelUP", RemoveAll(row["Coins_to_LevelUP"], ','));
            const auto prize =
                Real(table, r, "FakeMaxPrizeInDollars", row["FakeMaxPrizeInDollars"]);
            const auto minUnits = Int32(table, r, "MinUnits", row["MinUnits"]);
            const auto maxUnits = Int32(table, r, "MaxUnits", row["MaxUnits"]);
            const bool coinsOk = AtLeast(table, r, "Coins_to_LevelUP", coins, 0);
            // A false coinsOk also covers coins that did not parse, so the dereferences below are
            // valid.
            if (!index || !coinsOk || !prize || !minUnits || !maxUnits) {
                continue;
            }
            // A wrong id is only a warning: with Tier_Id 5, the third row is still used as tier 2.
            if (*index != static_cast<std::int32_t>(i)) {
                Warn("Data/CardTiers row " + std::to_string(r) + ": Tier_Id is " +
                     std::to_string(*index) + ", but tiers are used by position and this is tier " +
                     std::to_string(i));
            }
            TableSummary::Tier tier{*index,    *coins,    static_cast<float>(*prize),
                                    *minUnits, *maxUnits, {}};
            for (const auto units : TableChecker::kReferencePayoutUnits) {
                // Both ends of the range belong to it, so a tier with equal limits can still hold
                // one option.
                if (tier.minUnits <= units && units <= tier.maxUnits) {
                    tier.options.push_back(units);
                }
            }
            if (tier.options.empty()) {
                Problem(table, r, {"MinUnits", "MaxUnits"},
                        "the unit range " + std::to_string(tier.minUnits) + "-" +
                            std::to_string(tier.maxUnits) + " holds no payout option (" +
                            ReferenceOptions() +
                            "); every prize card of the tier would fall back to the first "
                            "option");
            }
            // The tier is kept even without options, since its numbers were read correctly and
            // only the range is at fault.
            out_.tiers.push_back(std::move(tier));
        }
    }

    void CheckVictoryTypes() {
        constexpr std::string_view table = ConfigBuilder::VictoryTypesSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        // An empty table is accepted here. The column check is skipped for it because it would
        // report both columns as missing.
        if (!rows->empty() && !RequireColumns(table, *rows, {"VictoryType", "CoinTrigger"})) {
            return;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const CSVData& row = (*rows)[i];
            const int r = static_cast<int>(i) + 1;
            // A row without a trigger names a popup that other flows open.
            const std::string trigger = RemoveAll(row["CoinTrigger"], ' ');
            if (trigger.empty()) {
                continue;
            }
            const auto type = ParseVictoryType(row["VictoryType"]);
            if (!type) {
                Problem(table, r, {"VictoryType"},
                        Quote(row["VictoryType"]) + " is not a victory type name or number");
            }
            // Read even when the type was bad, so a row with two faults gets two problems.
            const auto coins = Int32(table, r, "CoinTrigger", trigger);
            if (type && coins) {
                // Only the row recorded just before is compared. With triggers 100, 500 and 300, a
                // win of 600 reaches all three and the last one, 300, is shown, so 500 never
                // appears.
                if (!out_.victories.empty() && *coins < out_.victories.back().coinTrigger) {
                    Warn("Data/VictoryTypes row " + std::to_string(r) + ": " +
                         VictoryTypeName(*type) + " from " + std::to_string(*coins) +
                         " comes after a higher trigger; the last reached row wins, so the "
                         "higher one never shows");
                }
                out_.victories.push_back({VictoryTypeName(*type), *coins});
            }
        }
    }

    // The cells every reward table shares; what the game would drop is a problem here.
    RewardRow ParseReward(std::string_view table, int r, const CSVData& row,
                          std::string_view dropEffect) {
        // The row is returned even when fields failed. The callers keep it, so that positions in
        // their lists still match rows in the sheet.
        RewardRow out;
        const std::string_view id = row["Item_Id"];
        out.item = Item(id);
        if (out.item == nullptr) {
            Problem(table, r, {"Item_Id"},
                    (id.empty() ? std::string("the cell is empty")
                                : Quote(id) + " is not an item of \"Data/Items\"") +
                        "; the game drops the row" + std::string(dropEffect));
        }
        // Tier_Id comes first and Reward_Id is the fallback; the row is reported only when neither
        // is a whole number.
        if (auto tier = Invariant::ParseInt32(row["Tier_Id"])) {
            out.tierId = tier;
        } else if (auto reward = Invariant::ParseInt32(row["Reward_Id"])) {
            out.tierId = reward;
        } else {
            Problem(table, r, {"Tier_Id", "Reward_Id"},
                    "neither is a whole number; the game drops the row" + std::string(dropEffect));
        }
        const std::string_view chance = row["Chance"];
        // Chance is required, so an empty cell is a problem here, while an empty ChancePoor below
        // quietly stays 0.
        if (const auto value = Finite(chance)) {
            out.chance = static_cast<float>(*value);
        } else {
            Problem(table, r, {"Chance"},
                    (chance.empty() ? std::string("the cell is empty")
                                    : Quote(chance) + " is not a number") +
                        "; the game drops the row" + std::string(dropEffect));
        }
        const std::string_view poor = row["ChancePoor"];
        if (!poor.empty()) {
            if (const auto value = Finite(poor)) {
                out.chancePoor = static_cast<float>(*value);
            } else {
                Problem(table, r, {"ChancePoor"},
                        Quote(poor) + " is not a number; the game would read it as 0");
            }
        }
        for (const auto& [column, value] :
             {std::pair{"Chance", out.chance}, std::pair{"ChancePoor", out.chancePoor}}) {
            // A negative weight is reported but kept in the row. Expect counts it in the sum and
            // gives the row no share for it.
            if (value < 0) {
                Problem(table, r, {column}, "a weight cannot be negative");
            }
        }
        const std::string_view symbol = row["Symbol_Id"];
        // A row without a symbol is allowed and stays SymbolType::None.
        if (!symbol.empty()) {
            // Parsing accepts the end marker, by name or as 11, so it is refused separately below
            // and the symbol then stays None.
            const auto parsed = ParseSymbolType(symbol);
            if (!parsed) {
                Problem(table, r, {"Symbol_Id"},
                        Quote(symbol) + " is not a slots symbol name or number; the game drops " +
                            "the row" + std::string(dropEffect));
            } else if (*parsed == SymbolType::EndSlotSymbols) {
                Problem(table, r, {"Symbol_Id"}, "the end marker is not a symbol a reel can show");
            } else {
                out.symbol = *parsed;
            }
        }
        return out;
    }

    // Works out what one draw pays on average. The weights are laid end to end from 0 to 100 in
    // row order, and a row's share is the part of its stretch below 100. Weights 60, 30 and 20
    // give shares 60, 30 and 10, so row order matters once the sum passes 100. `poor` selects the
    // second set of weights.
    static TableSummary::Draw Expect(const std::vector<RewardRow>& rows, bool poor) {
        TableSummary::Draw draw;
        std::vector<double> share(rows.size(), 0);
        double running = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double weight = std::max(0.0, poor ? rows[i].chancePoor : rows[i].chance);
            // The raw sum includes negative weights, so the weight check sees what the table says
            // and not the clamped values.
            draw.weightSum += poor ? rows[i].chancePoor : rows[i].chance;
            const double next = running + weight;
            // Both ends are cut at 100. A stretch from 90 to 110 counts 10, and one from 110 to
            // 130 counts nothing.
            share[i] = std::max(0.0, std::min(next, 100.0) - std::min(running, 100.0));
            running = next;
        }
        // A shortfall goes to the first row: weights 50 and 30 become shares 70 and 30.
        // CheckWeightSum words its message to match.
        if (!rows.empty() && running < 100) {
            share[0] += 100 - running;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A row with an unknown item keeps its share but pays nothing; the other rows are not
            // scaled up to make up for it.
            if (rows[i].item != nullptr) {
                // A share of 25 on an item of 1000 coins adds 250.
                draw.coins += share[i] / 100 * rows[i].item->coins;
                draw.vouchers += share[i] / 100 * rows[i].item->vouchers;
                draw.slotsSpins += share[i] / 100 * rows[i].item->slotsSpins;
            }
        }
        return draw;
    }

    // The generator's vault rule: below the smallest first reward, "ChancePoor" is used.
    static double PoorBelow(const std::vector<RewardRow>& rows) {
        // The starting value is also the ceiling: if no item has a lower first value, the result
        // is 10000. Items without amounts are passed over, while a written 0 counts and brings the
        // result down to 0.
        float smallest = 10000;
        for (const auto& row : rows) {
            if (row.item != nullptr && row.item->firstValue &&
                static_cast<float>(*row.item->firstValue) < smallest) {
                smallest = static_cast<float>(*row.item->firstValue);
            }
        }
        return smallest;
    }

    void CheckWeightSum(std::string_view table, int firstRow, int lastRow, std::string_view column,
                        double sum, std::string_view what) {
        if (std::fabs(sum - 100) <= kWeightTolerance) {
            return;
        }
        // A sum of 90 reports a missing 10 that goes to the slice's first row, and a sum of 120
        // reports the rows that are never drawn. This is the same split that Expect applies to the
        // shares.
        std::string message = std::string(what) + " add up to " + Number(sum) + ", not 100";
        if (sum < 100) {
            message +=
                "; the missing " + Number(100 - sum) + " goes to row " + std::to_string(firstRow);
        } else {
            message += "; rows past the point where the sum reaches 100 are never drawn";
        }
        ProblemRows(table, firstRow, lastRow, {std::string(column)}, std::move(message));
    }

    // Divides the rows among the tiers by position alone: tier 0 takes the first kPrizesPerTier
    // rows, tier 1 the next, and so on. The Tier_Id cell is only compared with that position.
    // Because of this, one missing or extra row moves all the later slices, and faulty rows are
    // still counted.
    void CheckBasicCards() {
        constexpr std::string_view table = ConfigBuilder::BasicCardsSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        if (!rows->empty() && !RequireColumns(table, *rows, {"Item_Id", "Chance", "ChancePoor"})) {
            return;
        }
        constexpr int per = TableChecker::kPrizesPerTier;
        std::vector<RewardRow> parsed;
        parsed.reserve(rows->size());
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            RewardRow reward =
                ParseReward(table, r, (*rows)[i], ", which shifts every later tier's slice");
            const auto slice = static_cast<std::int32_t>(i / per);
            // Rows past the last tier are skipped here; they are reported together in one problem
            // at the end.
            if (reward.tierId && *reward.tierId != slice && slice < tierCount_) {
                Problem(table, r, {"Tier_Id"},
                        "is " + std::to_string(*reward.tierId) + ", but the row is in tier " +
                            std::to_string(slice) + "'s slice (rows " +
                            std::to_string(slice * per + 1) + "-" +
                            std::to_string(slice * per + per) + ")");
            }
            if (reward.item != nullptr && reward.item->vouchers > 0) {
                Warn("Data/BasicCards row " + std::to_string(r) +
                     ": wheel rewards go to the inventory, which holds no vouchers; the " +
                     Number(reward.item->vouchers) + " vouchers would be shown and not paid");
            }
            // Kept even when faulty, since the slices below index this list by sheet position.
            parsed.push_back(std::move(reward));
        }

        const auto total = static_cast<std::int32_t>(parsed.size());
        for (std::int32_t tier = 0; tier < tierCount_; ++tier) {
            const std::int32_t first = tier * per;
            // If a slice had 10 rows, a table of 25 would give tier 2 a count of 5, and tier 3
            // would get 0 instead of -5.
            const std::int32_t count = std::clamp(total - first, 0, per);
            if (count < per) {
                const std::string text = "tier " + std::to_string(tier) + "'s slice has " +
                                         std::to_string(count) + " rows; every tier needs " +
                                         std::to_string(per);
                if (count == 0) {
                    Problem(table, 0, {},
                            text + " (rows " + std::to_string(first + 1) + "-" +
                                std::to_string(first + per) + ")");
                    // There are no rows to sum up, and building a slice that starts beyond the end
                    // of the list would be undefined behaviour.
                    continue;
                }
                ProblemRows(table, first + 1, first + count, {}, text);
            }
            // The count was clamped to the rows that exist, so both iterators lie within the list.
            // The copies share the item pointers of the originals.
            const std::vector<RewardRow> slice(parsed.begin() + first,
                                               parsed.begin() + first + count);
            // The row numbers are inclusive and start at 1, while `first` is an index from 0.
            TableSummary::Slice summary{tier,
                                        first + 1,
                                        first + count,
                                        Expect(slice, false),
                                        Expect(slice, true),
                                        PoorBelow(slice)};
            const std::string what = "tier " + std::to_string(tier) + "'s weights";
            // A slice that is too short is still weighed, so both faults show up in one pass.
            CheckWeightSum(table, first + 1, first + count, "Chance", summary.chance.weightSum,
                           what);
            CheckWeightSum(table, first + 1, first + count, "ChancePoor",
                           summary.chancePoor.weightSum, what);
            out_.slices.push_back(summary);
        }
        // Stays 0 when the card tiers were not loaded, and then all rows of this table are
        // reported as extra.
        const std::int32_t used = std::max(tierCount_, 0) * per;
        if (total > used) {
            const std::int32_t extra = total - used;
            ProblemRows(table, used + 1, total, {"Tier_Id"},
                        std::to_string(extra) + (extra == 1 ? " row" : " rows") +
                            " beyond the last card tier's slice; no tier draws from them and the "
                            "chance table would list a level that does not exist");
        }
    }

    void CheckLuckySlots() {
        constexpr std::string_view table = ConfigBuilder::LuckySlotsSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        // An empty table is a fault here, unlike for the basic cards, because the timer and the
        // price are read from the first row.
        if (rows->empty()) {
            Problem(table, 0, {},
                    "the table has no rows; the game reads RefreshTimer and CoinPrice from its "
                    "first row");
            return;
        }
        if (!RequireColumns(table, *rows, {"Item_Id", "Chance", "ChancePoor"})) {
            return;
        }
        const CSVData& head = rows->front();
        const auto refresh = Int64(table, 1, "RefreshTimer", head["RefreshTimer"]);
        const auto price = Int32(table, 1, "CoinPrice", head["CoinPrice"]);
        // The results are kept in flags instead of returning, so a bad timer or price does not
        // hide problems in the reward rows.
        const bool refreshOk = AtLeast(table, 1, "RefreshTimer", refresh, std::int64_t{0});
        const bool priceOk = AtLeast(table, 1, "CoinPrice", price, 0);

        std::vector<RewardRow> parsed;
        TableSummary::Slots slots;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            RewardRow reward = ParseReward(table, static_cast<int>(i) + 1, (*rows)[i], "");
            // Copies what it needs from the reward before the move below empties it into the list.
            slots.rows.push_back({std::string((*rows)[i]["Item_Id"]), SymbolTypeName(reward.symbol),
                                  reward.chance, reward.chancePoor});
            parsed.push_back(std::move(reward));
        }
        // The whole table is a single draw, so the sums run over all rows and not over slices as
        // for the basic cards.
        slots.chance = Expect(parsed, false);
        slots.chancePoor = Expect(parsed, true);
        slots.poorBelow = PoorBelow(parsed);
        const int last = static_cast<int>(parsed.size());
        CheckWeightSum(table, 1, last, "Chance", slots.chance.weightSum, "the weights");
        CheckWeightSum(table, 1, last, "ChancePoor", slots.chancePoor.weightSum, "the weights");

        for (std::size_t i = 0; i < parsed.size(); ++i) {
            const RewardRow& row = parsed[i];
            // The warnings below concern only items that pay vouchers; unknown items were reported
            // when the row was parsed.
            if (row.item == nullptr || row.item->vouchers <= 0) {
                continue;
            }
            const std::string where = "Data/LuckySlots row " + std::to_string(i + 1) + ": ";
            if (row.chancePoor > 0) {
                Warn(where +
                     "pays vouchers under ChancePoor, the weights used while the vault "
                     "cannot pay them");
            }
            // With a win of 50 vouchers and a threshold of 20, a vault of 30 already uses Chance
            // but cannot pay the 50.
            if (row.item->vouchers > slots.poorBelow) {
                Warn(where + "pays " + Number(row.item->vouchers) +
                     " vouchers, but Chance is used from a vault of " + Number(slots.poorBelow) +
                     "; a vault in between cannot pay the win");
            }
        }
        // The minigame draws its target among all symbols, so each must keep coming up.
        for (auto s = static_cast<std::int32_t>(SymbolType::Cherry);
             s < static_cast<std::int32_t>(SymbolType::EndSlotSymbols); ++s) {
            const auto symbol = static_cast<SymbolType>(s);
            // The two sets of weights are tested separately, since a symbol can be drawable under
            // one and have no weight under the other. It then gets one warning for the set that
            // lacks it.
            for (const bool poor : {false, true}) {
                const bool drawn = std::any_of(parsed.begin(), parsed.end(), [&](const auto& r) {
                    return r.symbol == symbol && (poor ? r.chancePoor : r.chance) > 0;
                });
                if (!drawn) {
                    Warn("Data/LuckySlots: no row with the symbol " + SymbolTypeName(symbol) +
                         " can be drawn under " + (poor ? "ChancePoor" : "Chance") +
                         "; a player whose minigame target it is cannot collect");
                }
            }
        }
        // The slots summary is published only with a valid timer and price. Problems and warnings
        // found in the rows have been recorded either way.
        if (refreshOk && priceOk) {
            slots.refreshTimer = *refresh;
            slots.coinPrice = *price;
            out_.slots = std::move(slots);
        }
    }

    void CheckFtueRewards() {
        constexpr std::string_view table = ConfigBuilder::BasicCardsFtueSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        // The order of the rows is the order of the scripted cards, so the ids are kept as a list.
        // An empty table gives an empty list and no problem.
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const std::string_view id = (*rows)[i]["Item_Id"];
            if (Item(id) == nullptr) {
                Problem(table, static_cast<int>(i) + 1, {"Item_Id"},
                        (id.empty() ? std::string("the cell is empty")
                                    : Quote(id) + " is not an item of \"Data/Items\"") +
                            "; the game drops the row and every later scripted card moves up");
                // Skipping the id here makes the listed items close up in the same way as the
                // message describes for the game.
                continue;
            }
            out_.ftueItems.emplace_back(id);
        }
    }

    // Reads each row as NumberTimes super wins spaced NumberItems apart and lays the rows end to
    // end into one cycle. Rows (5, 2) and (10, 1) start at 0 and 10, list the positions 5, 10 and
    // 20, and make a cycle of 20. Any bad row makes the whole result empty, since it would shift
    // every position after it.
    std::optional<TableSummary::Cadence> CheckCadence(std::string_view table) {
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return std::nullopt;
        }
        if (!rows->empty() && !RequireColumns(table, *rows, {"NumberItems", "NumberTimes"})) {
            return std::nullopt;
        }
        TableSummary::Cadence cadence;
        bool ok = true;
        // Runs parallel to cadence.entries: the value at an index is where that entry begins
        // within the cycle.
        std::vector<std::int64_t> starts;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            const auto items = Int32(table, r, "NumberItems", (*rows)[i]["NumberItems"]);
            const auto times = Int32(table, r, "NumberTimes", (*rows)[i]["NumberTimes"]);
            const bool itemsOk = AtLeast(table, r, "NumberItems", items, 1);
            const bool timesOk = AtLeast(table, r, "NumberTimes", times, 0);
            if (!itemsOk || !timesOk) {
                ok = false;
                // Goes on to the next row so that later faults are reported too; the failure is
                // remembered in `ok`.
                continue;
            }
            // Widened before multiplying: the product of two 32-bit numbers fits in 64 bits, so
            // only the running sum can overflow.
            const std::int64_t length = std::int64_t{*items} * *times;
            // Compares by subtraction because adding first could overflow in the very test meant
            // to prevent it. Both numbers are non-negative here.
            if (cadence.cycle > std::numeric_limits<std::int64_t>::max() - length) {
                Problem(table, r, {"NumberItems", "NumberTimes"},
                        "the cadence is too long to count");
                ok = false;
                break;
            }
            cadence.entries.emplace_back(*items, *times);
            starts.push_back(cadence.cycle);
            // Only the first kShownPositions are stored. The count below still covers all of them,
            // so a reader can tell that the list was cut.
            for (std::int64_t j = 1; j <= *times && cadence.positions.size() < kShownPositions;
                 ++j) {
                cadence.positions.push_back(cadence.cycle + j * *items);
            }
            cadence.positionCount += *times;
            cadence.cycle += length;
        }
        if (!ok) {
            return std::nullopt;
        }
        // Decides by arithmetic and not by searching the stored positions, which may have been cut
        // short. With rows (5, 2) and (10, 1), index 10 is the second win of the first row, index
        // 15 matches neither row, and index 25 wraps round to 5.
        const auto isPosition = [&](std::int64_t index) {
            // An empty table, or one whose NumberTimes are all 0, has a cycle of 0, and the
            // remainder would divide by zero.
            const std::int64_t p = cadence.cycle == 0 ? index : index % cadence.cycle;
            for (std::size_t e = 0; e < cadence.entries.size(); ++e) {
                const auto [items, times] = cadence.entries[e];
                const std::int64_t offset = p - starts[e];
                // The offset must be positive because an entry's start belongs to the entry before
                // it. The last test ends the entry after its own wins, so one with NumberTimes 0
                // never matches.
                if (offset > 0 && offset % items == 0 && offset / items <= times) {
                    return true;
                }
            }
            return false;
        };
        // Without general settings the card allowance is unknown, and the list of super win cards
        // stays empty.
        if (out_.general) {
            // A super win advances the cadence once more than the card that earned it.
            std::int64_t luckyIndex = 0;
            const std::int32_t cards = std::min(out_.general->maxCards, kMaxSimulatedCards);
            for (std::int32_t card = 1; card <= cards; ++card) {
                ++luckyIndex;
                // With rows (5, 2) and (10, 1), card 5 wins at index 5 and moves the index on to
                // 6. Card 9 therefore reaches index 10 and wins, not card 10.
                if (isPosition(luckyIndex)) {
                    cadence.superWinCards.push_back(card);
                    ++luckyIndex;
                }
            }
        }
        return cadence;
    }

    void CheckPermissionRewards() {
        constexpr std::string_view table = ConfigBuilder::AdJoePermissionRewardsSheet;
        const auto* rows = Table(table);
        if (rows == nullptr) {
            return;
        }
        // A wrong number of rows is reported, but the rows present are still checked.
        if (rows->size() != 3) {
            Problem(table, 0, {},
                    "the table has " + std::to_string(rows->size()) +
                        " rows; the onboarding has exactly three steps, one row each");
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            const auto coins = Int32(table, r, "COINS", (*rows)[i]["COINS"]);
            const auto vouchers = Int32(table, r, "VOUCHERS", (*rows)[i]["VOUCHERS"]);
            const bool coinsOk = AtLeast(table, r, "COINS", coins, 0);
            const bool vouchersOk = AtLeast(table, r, "VOUCHERS", vouchers, 0);
            // A row with a bad amount adds no step, so the list can be shorter than the table.
            if (coinsOk && vouchersOk) {
                out_.permissionSteps.push_back({*coins, *vouchers});
            }
        }
    }

    const TableChecker::Tables& tables_;
    const TableChecker::LoadErrors& loadErrors_;
    TableSummary& out_;
    // A map's entries do not move when others are added, which keeps the pointers in RewardRow
    // valid. std::less<> lets Item() search with a string_view without building a string.
    std::map<std::string, ItemInfo, std::less<>> items_;
    // Set by CheckCardTiers; it stays 0 when that table is not loaded.
    std::int32_t tierCount_ = 0;
};

}  // namespace

// Puts the location before the message, as in: "Data/Items" row 3, column "Item_Id": the item id
// is empty.
std::string TableProblem::Text() const {
    // Problems from the game's builder have no table, and their message stands alone.
    if (table.empty()) {
        return message;
    }
    std::string out = Quote(table);
    if (!source.empty()) {
        out += " (" + source + ")";
    }
    // A known file line takes the lead and the row follows in brackets. Without a line, the row or
    // the range of rows is used.
    if (line > 0) {
        out += " line " + std::to_string(line);
        if (firstRow > 0) {
            out += " (row " + std::to_string(firstRow) + ")";
        }
    } else if (firstRow > 0) {
        out += lastRow > firstRow
                   ? " rows " + std::to_string(firstRow) + "-" + std::to_string(lastRow)
                   : " row " + std::to_string(firstRow);
    }
    if (!columns.empty()) {
        // The comma separates the columns from a line or row; straight after the table name a
        // space is enough.
        out += firstRow > 0 || line > 0 ? ", " : " ";
        out += columns.size() == 1 ? "column " : "columns ";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                // Three columns read as "A", "B" and "C".
                out += i + 1 == columns.size() ? " and " : ", ";
            }
            out += Quote(columns[i]);
        }
    }
    out += ": ";
    out += message;
    return out;
}

// Turns notes tied to a file line into problems of the same kind as the checker's, so both can be
// printed by Text. A note covers one row, so the first and last row are equal and no range is
// printed.
std::vector<TableProblem> TableChecker::LineProblems(std::string_view table,
                                                     std::string_view source,
                                                     const std::vector<TableLineNote>& notes) {
    std::vector<TableProblem> problems;
    problems.reserve(notes.size());
    for (const auto& note : notes) {
        const int row = static_cast<int>(note.row);
        problems.push_back(TableProblem{std::string(table), row, row, note.columns, note.message,
                                        std::string(source), static_cast<int>(note.line)});
    }
    return problems;
}

TableSummary TableChecker::Check(const Tables& tables, const LoadErrors& loadErrors) {
    TableSummary summary;
    // The Checker is a temporary that writes into the summary by reference, so its findings are
    // complete when this statement ends.
    Checker(tables, loadErrors, summary).Run();

    // The game's own build has the last word on whether it starts with these tables.
    const ConfigBuild build = ConfigBuilder::Build(tables);
    summary.configBuilt = build.ok();
    // After a load error the build may fail for a cause that is already in the list, so its
    // message is added only when every table loaded.
    if (!build.ok() && loadErrors.empty()) {
        summary.problems.push_back({"", 0, 0, {}, build.error, {}, 0});
    }
    // Rows the game skips are found above already, unless the build knows a rule the checks
    // here do not.
    for (const auto& reason : build.skippedRows) {
        // Matches by table and not by row: a reason counts as known once there is a problem for
        // the table whose quoted name it starts with. Entries without a table are left out, so
        // reasons added by this loop do not hide later ones.
        const bool known = std::any_of(
            summary.problems.begin(), summary.problems.end(),
            [&](const auto& p) { return !p.table.empty() && reason.starts_with(Quote(p.table)); });
        if (!known) {
            summary.problems.push_back({"", 0, 0, {}, "the game skips a row: " + reason, {}, 0});
        }
    }
    return summary;
}

}  // namespace pw
