/*
 * Turns the ten loaded tables into one ConfigBuild, or stops with a message that says where the
 * first fault is. The work runs through a chain of steps that share one output record; each step
 * returns false to end the chain, and the error text is already set by then. Cells pass through
 * small parser types, and a Place knows which table and row it reads, so a fault can name its
 * position. Items come first, because the reward, prize and FTUE steps copy items from that map.
 * Parameter-like tables fail the build on a bad cell, while reward and FTUE rows are skipped
 * singly and their reasons kept.
 */
#include "economy/config_builder.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "economy/currency.h"
#include "host/invariant.h"

namespace pw {
namespace {

using Rows = std::vector<CSVData>;

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

// Drops every occurrence of the character, not only the ones at the ends: "1,500" without commas
// is "1500", and "  " without spaces is empty.
std::string WithoutChar(std::string_view text, char removed) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != removed) {
            out += c;
        }
    }
    return out;
}

// The cell parses; none when a cell is refused.
struct Int32Cell {
    // `kind` completes the fault text that Place::Read writes, as in: "2.5" is not an int32
    // number.
    static constexpr std::string_view kind = "an int32 number";
    static std::optional<std::int32_t> Parse(std::string_view text) {
        return Invariant::ParseInt32(text);
    }
};

struct Int64Cell {
    static constexpr std::string_view kind = "an int64 number";
    static std::optional<std::int64_t> Parse(std::string_view text) {
        return Invariant::ParseInt64(text);
    }
};

// "inf" and "nan" are not balance values; a weight or a price that is not finite would poison
// every sum it enters.
struct NumberCell {
    static constexpr std::string_view kind = "a number";
    static std::optional<double> Parse(std::string_view text) {
        const auto value = Invariant::ParseDouble(text);
        if (!value || !std::isfinite(*value)) {
            return std::nullopt;
        }
        return value;
    }
};

struct FloatCell {
    static constexpr std::string_view kind = "a single-precision number";
    static std::optional<float> Parse(std::string_view text) {
        const auto value = NumberCell::Parse(text);
        // The range is checked before the cast, because casting a double beyond the float range is
        // undefined. "1e39" is finite as a double but above FLT_MAX, so it is refused here.
        if (!value || std::fabs(*value) > FLT_MAX) {
            return std::nullopt;
        }
        return static_cast<float>(*value);
    }
};

// A row of a table, for reading cells and naming where a fault is.
struct Place {
    // Views and a reference only: the sheet name and the row must outlive the Place. The steps
    // below build one per row, on the stack.
    std::string_view sheet;
    // Row() adds one for people, so index 0 is shown as row 1.
    std::size_t index;  // 0-based data row
    const CSVData& row;

    std::string Row() const { return Quoted(sheet) + " row " + std::to_string(index + 1); }
    std::string Cell(std::string_view column) const { return Row() + ", column " + Quoted(column); }

    // Why the cell does not read as `Kind`, or none when it does.
    template <class Kind>
    auto Read(std::string_view column, std::string* fault) const {
        // The usual case: the text to parse is the cell itself.
        return Read<Kind>(column, row[column], fault);
    }
    // Takes the text apart from the cell so a caller can clean it before parsing. The fault still
    // quotes the raw cell, so a tier cell "1,5x" is reported as written and not as "15x". `fault`
    // is written only when the parse fails.
    template <class Kind>
    auto Read(std::string_view column, std::string_view text, std::string* fault) const {
        auto value = Kind::Parse(text);
        if (!value) {
            // A missing column has to be tested first: its cell also reads as empty text, so the
            // other order would report an empty cell for a column that does not exist.
            if (!row.Contains(column)) {
                *fault = Cell(column) + ": the table has no such column";
            } else if (row[column].empty()) {
                *fault =
                    Cell(column) + ": the cell is empty, " + std::string(Kind::kind) + " is needed";
            } else {
                *fault = Cell(column) + ": " + Quoted(row[column]) + " is not " +
                         std::string(Kind::kind);
            }
        }
        return value;
    }
};

// Holds the state of one build. It keeps a reference to the tables and fills `out_` step by step,
// so what earlier steps stored is still in the result when a later one fails.
class Builder {
  public:
    explicit Builder(const ConfigBuilder::Tables& tables) : tables_(tables) {}

    // The && chain stops at the first step that returns false. The result is moved out at the end,
    // which leaves the builder spent: call this once per object.
    ConfigBuild Run() {
        // The order matters: later tables refer to the items, and the first fault is reported.
        (void)(Items() && General() && CardTiers() && VictoryTypes() &&
               Rewards(ConfigBuilder::BasicCardsSheet, out_.config.basicCardRewards) &&
               FtueList() && LuckySlots() &&
               Cadences(ConfigBuilder::LuckyCardCadenceSheet, out_.config.luckyCardCadence) &&
               Cadences(ConfigBuilder::LuckyCardCadenceFtueSheet,
                        out_.config.luckyCardCadence_FTUE) &&
               PermissionRewards());
        return std::move(out_);
    }

  private:
    // Returns false so that a step can record the error and leave in one statement, `return
    // Fail(...)`.
    bool Fail(std::string what) {
        out_.error = "Configuration not built: " + std::move(what);
        return false;
    }

    // Null means that the table is missing and the error is already recorded, so callers only
    // return false. A table that is present but has no rows is not a fault here; the steps that
    // need a row check for that themselves.
    const Rows* Sheet(std::string_view path) {
        const auto it = tables_.find(path);
        if (it == tables_.end()) {
            Fail("table " + Quoted(path) + " is missing");
            return nullptr;
        }
        return &it->second;
    }

    // Reads a cell that the build cannot do without. On failure the error is set and `into` keeps
    // its old value. The cell type and the field type may differ: DollarLimit is parsed as an
    // int32 and stored in a double, so it accepts whole numbers only.
    template <class Kind, class T>
    bool Required(const Place& place, std::string_view column, T& into) {
        std::string fault;
        const auto value = place.Read<Kind>(column, &fault);
        if (!value) {
            return Fail(std::move(fault));
        }
        into = static_cast<T>(*value);
        return true;
    }

    // The pointer leads into `out_.items`; callers copy the item, so the configuration does not
    // depend on that map later.
    const ItemData* FindItem(std::string_view id) const {
        const auto it = out_.items.find(id);
        return it == out_.items.end() ? nullptr : &it->second;
    }

    // Each currency has its own column, named by CurrencyName, and the rewards of an item follow
    // the order of GetList, not the order of the columns. A bad number stops the build, whereas a
    // repeated id only loses its row.
    bool Items() {
        const Rows* rows = Sheet(ConfigBuilder::ItemsSheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Place place{ConfigBuilder::ItemsSheet, i, (*rows)[i]};
            ItemData item;
            item.nameId = place.row["Item_Id"];
            for (const Currency currency : CurrencyExtensions::GetList()) {
                const std::string column = CurrencyName(currency);
                // An empty or absent column gives no reward entry at all. A cell with "0" is
                // different: it adds an entry worth 0.
                if (place.row[column].empty()) {
                    continue;
                }
                float value = 0;
                if (!Required<FloatCell>(place, column, value)) {
                    return false;
                }
                // The value goes through a float and is then widened, so "0.05" is stored as
                // 0.05000000074505806. Parsing straight to double would change the stored amounts.
                item.rewards.emplace_back(currency, static_cast<double>(value));
                // A dollar entry of 0 does not count as having dollars.
                if (currency == Currency::Dollar && value > 0) {
                    item.hasDollars = true;
                }
            }
            // The id is copied first, because the item is moved in the next call and the messages
            // below still need the id. On a repeated id emplace leaves the earlier item in place,
            // so the first row wins.
            const std::string id = item.nameId;
            if (!out_.items.emplace(id, std::move(item)).second) {
                out_.loggedErrors.push_back("exception: " + id);
                out_.loggedErrors.push_back("exception: " + place.Row() + ": item id " +
                                            Quoted(id) +
                                            " is already registered; this row is dropped");
            }
        }
        return true;
    }

    // Reads the first row only; later rows are never looked at, even if their cells are bad. It
    // must run after Items(), since the prize is looked up among the registered items.
    bool General() {
        const Rows* rows = Sheet(ConfigBuilder::GeneralSheet);
        if (rows == nullptr) {
            return false;
        }
        if (rows->empty()) {
            return Fail(Quoted(ConfigBuilder::GeneralSheet) +
                        " has no rows; its first row holds the general parameters");
        }
        const Place place{ConfigBuilder::GeneralSheet, 0, rows->front()};
        GeneralParams& general = out_.config.general;
        // The cells are read left to right and the first bad one ends the test, so this order
        // decides which column is reported when several are wrong.
        if (!Required<Int32Cell>(place, "DollarLimit", general.dollarLimit) ||
            !Required<Int32Cell>(place, "MaxCards", general.maxAvailableCards) ||
            !Required<Int64Cell>(place, "CardRefreshTimerInSeconds",
                                 general.cardRefreshTimerInSeconds) ||
            !Required<Int32Cell>(place, "FreeSlots", general.freeSlots) ||
            !Required<Int32Cell>(place, "MaxSlotsMinigameItems", general.maxSlotsMinigameItems)) {
            return false;
        }
        const std::string_view prize = place.row["SlotsMinigamePrize"];
        const ItemData* item = FindItem(prize);
        if (item == nullptr) {
            return Fail(place.Cell("SlotsMinigamePrize") + ": no item " + Quoted(prize) + " in " +
                        Quoted(ConfigBuilder::ItemsSheet));
        }
        general.slotsMinigamePrize = *item;
        return true;
    }

    // Keeps the tiers in row order. Tier_Id is stored as given and is not compared with the
    // position of the row.
    bool CardTiers() {
        const Rows* rows = Sheet(ConfigBuilder::CardTiersSheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Place place{ConfigBuilder::CardTiersSheet, i, (*rows)[i]};
            TierData tier;
            if (!Required<Int32Cell>(place, "Tier_Id", tier.index)) {
                return false;
            }
            // Spreadsheets group thousands: 1,500.
            std::string fault;
            // Only this column has its commas removed, so "12,000" becomes 12000.
            const auto coins = place.Read<Int32Cell>(
                "Coins_to_LevelUP", WithoutChar(place.row["Coins_to_LevelUP"], ','), &fault);
            if (!coins) {
                return Fail(std::move(fault));
            }
            tier.coinsNeeded = *coins;
            if (!Required<FloatCell>(place, "FakeMaxPrizeInDollars", tier.fakeMaxPrize) ||
                !Required<Int32Cell>(place, "MinUnits", tier.minUnits) ||
                !Required<Int32Cell>(place, "MaxUnits", tier.maxUnits)) {
                return false;
            }
            out_.config.cardTiers.push_back(tier);
        }
        if (out_.config.cardTiers.empty()) {
            return Fail(Quoted(ConfigBuilder::CardTiersSheet) +
                        " has no rows; at least one card tier is needed");
        }
        // Taken from the last row, not from the largest value, so the order of the rows matters:
        // MaxUnits of 2 and then 8 give 8. back() relies on the check for an empty list just
        // above.
        out_.config.maxPrizeUnits = out_.config.cardTiers.back().maxUnits;
        return true;
    }

    bool VictoryTypes() {
        const Rows* rows = Sheet(ConfigBuilder::VictoryTypesSheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Place place{ConfigBuilder::VictoryTypesSheet, i, (*rows)[i]};
            // A row with no trigger, or only spaces in it, is passed over before its type is read.
            // An unknown type name there is therefore no fault, and the row is not listed in
            // `skippedRows`.
            if (WithoutChar(place.row["CoinTrigger"], ' ').empty()) {
                continue;
            }
            VictoryTier tier;
            const std::string_view name = place.row["VictoryType"];
            // Accepts the name of the type or its number, so "3" gives MegaWin.
            const auto type = ParseVictoryType(name);
            if (!type) {
                return Fail(place.Cell("VictoryType") + ": " + Quoted(name) +
                            " is not a VictoryType name or number");
            }
            tier.type = *type;
            if (!Required<Int32Cell>(place, "CoinTrigger", tier.coinTrigger)) {
                return false;
            }
            out_.config.victoryTypes.push_back(tier);
        }
        return true;
    }

    // One reward row, or none with the reason it is skipped.
    std::optional<RewardData> Reward(const Place& place, std::string* reason) const {
        // Fails by returning none with `reason` set, never through Fail(), because one bad reward
        // row must not stop the build.
        RewardData reward;
        const std::string_view id = place.row["Item_Id"];
        const ItemData* item = FindItem(id);
        if (item == nullptr) {
            *reason = place.Cell("Item_Id") + ": no item " + Quoted(id) + " in " +
                      Quoted(ConfigBuilder::ItemsSheet);
            return std::nullopt;
        }
        reward.item = *item;
        // Tier_Id is preferred; when it is empty or not a number, Reward_Id takes its place. If
        // both fail, `reason` speaks of Reward_Id, the last one tried.
        if (const auto tier = Int32Cell::Parse(place.row["Tier_Id"])) {
            reward.tierId = *tier;
        } else if (const auto rewardId = place.Read<Int32Cell>("Reward_Id", reason)) {
            reward.tierId = *rewardId;
        } else {
            return std::nullopt;
        }
        const auto chance = place.Read<FloatCell>("Chance", reason);
        if (!chance) {
            return std::nullopt;
        }
        reward.chance = *chance;
        // A missing or unreadable ChancePoor counts as 0 and the row stays, unlike a bad Chance,
        // which drops it.
        reward.chanceB = FloatCell::Parse(place.row["ChancePoor"]).value_or(0.0f);
        // Only a starting value: SetShownChances may change it once all rows of the table are
        // known.
        reward.publicChance = reward.chance;
        const std::string_view symbol = place.row["Symbol_Id"];
        // An empty cell leaves the symbol at None. Text that names no symbol drops the row.
        if (!symbol.empty()) {
            const auto parsed = ParseSymbolType(symbol);
            if (!parsed) {
                *reason = place.Cell("Symbol_Id") + ": " + Quoted(symbol) +
                          " is not a SymbolType name or number";
                return std::nullopt;
            }
            reward.symbol = *parsed;
        }
        return reward;
    }

    // Rows that cannot be drawn at all would show as impossible; they get a hundredth of a
    // percent, taken evenly from the rows that can spare it, so the shown total stays the same.
    static void SetShownChances(std::vector<RewardData>& rewards) {
        // Rows above 0 and up to 0.1 fall in neither group and keep their shown value. Only
        // publicChance is changed; `chance` stays as read.
        int big = 0;
        int zero = 0;
        for (const auto& reward : rewards) {
            if (reward.chance > 0.1f) {
                ++big;
            } else if (reward.chance == 0.0f) {
                ++zero;
            }
        }
        // With no row to take from, the division below would be by zero; with no row at zero there
        // is nothing to hand out.
        if (big == 0 || zero == 0) {
            return;
        }
        // With two rows at zero and three above 0.1, each of the three gives 2 * 0.01 / 3, about
        // 0.0067.
        const float share = static_cast<float>(zero) * 0.01f / static_cast<float>(big);
        for (auto& reward : rewards) {
            if (reward.chance > 0.1f) {
                reward.publicChance = reward.chance - share;
            } else if (reward.chance == 0.0f) {
                reward.publicChance = 0.01f;
            }
        }
    }

    // Only a missing table makes this fail; bad rows go to `skippedRows`. The shown chances are
    // worked out over the whole of `into`, after the loop, because each share depends on the count
    // of all kept rows. The list should therefore be empty on entry.
    bool Rewards(std::string_view sheet, std::vector<RewardData>& into) {
        const Rows* rows = Sheet(sheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            std::string reason;
            if (auto reward = Reward(Place{sheet, i, (*rows)[i]}, &reason)) {
                into.push_back(std::move(*reward));
            } else {
                out_.skippedRows.push_back(std::move(reason));
            }
        }
        SetShownChances(into);
        return true;
    }

    // Keeps the row order, and an item may appear more than once. Unknown ids are skipped with a
    // reason.
    bool FtueList() {
        const Rows* rows = Sheet(ConfigBuilder::BasicCardsFtueSheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Place place{ConfigBuilder::BasicCardsFtueSheet, i, (*rows)[i]};
            const std::string_view id = place.row["Item_Id"];
            if (const ItemData* item = FindItem(id)) {
                out_.config.basicCardRewards_FTUE.push_back(*item);
            } else {
                out_.skippedRows.push_back(place.Cell("Item_Id") + ": no item " + Quoted(id) +
                                           " in " + Quoted(ConfigBuilder::ItemsSheet));
            }
        }
        return true;
    }

    // Reads one table in two ways: every row is a reward, and the first row also carries the slots
    // parameters.
    bool LuckySlots() {
        if (!Rewards(ConfigBuilder::LuckySlotsSheet, out_.config.luckySlotsRewards)) {
            return false;
        }
        // Rewards() has just found this table, so the pointer cannot be null here.
        const Rows& rows = *Sheet(ConfigBuilder::LuckySlotsSheet);
        if (rows.empty()) {
            return Fail(Quoted(ConfigBuilder::LuckySlotsSheet) +
                        " has no rows; its first row holds the slots parameters");
        }
        // This is the first row of the table, even when that row was skipped as a reward.
        const Place place{ConfigBuilder::LuckySlotsSheet, 0, rows.front()};
        // Filled aside and stored only when both cells read. No cell sets spinsPerAd, which keeps
        // its default of 1.
        SpinParams params;
        if (!Required<Int64Cell>(place, "RefreshTimer", params.refreshTimer) ||
            !Required<Int32Cell>(place, "CoinPrice", params.coinPrice)) {
            return false;
        }
        out_.config.luckySlots = params;
        return true;
    }

    // Serves both cadence tables. Unlike in Rewards(), one bad row stops the build.
    bool Cadences(std::string_view sheet, std::vector<Cadence>& into) {
        const Rows* rows = Sheet(sheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Place place{sheet, i, (*rows)[i]};
            Cadence cadence;
            if (!Required<Int32Cell>(place, "NumberItems", cadence.nItems) ||
                !Required<Int32Cell>(place, "NumberTimes", cadence.nTimes)) {
                return false;
            }
            into.push_back(cadence);
        }
        return true;
    }

    // Comes last in the chain, so a fault here is reported only when all the other tables were
    // accepted. The position in the list is the step that the coins belong to.
    bool PermissionRewards() {
        const Rows* rows = Sheet(ConfigBuilder::AdJoePermissionRewardsSheet);
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Place place{ConfigBuilder::AdJoePermissionRewardsSheet, i, (*rows)[i]};
            std::int32_t coins = 0;
            if (!Required<Int32Cell>(place, "COINS", coins)) {
                return false;
            }
            out_.adJoePermissionRewards.push_back(coins);
        }
        return true;
    }

    // A reference, so the tables must live as long as the builder.
    const ConfigBuilder::Tables& tables_;
    ConfigBuild out_;
};

}  // namespace

// A new builder for each call, so nothing carries over from one build to the next.
ConfigBuild ConfigBuilder::Build(const Tables& tables) {
    return Builder(tables).Run();
}

}  // namespace pw
