#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pw::app {

// One kind of player in the fleet's mix.
struct PlayerKind {
    std::string name;
    double share = 1;
    int sessionsMin = 1, sessionsMax = 1;  // sessions a day
    int spinsMin = 10, spinsMax = 10;      // spins a session
    bool autoSpin = false;
    bool ads = false;        // watches rewarded ads when the game offers them
    int offerwallUnits = 0;  // playtime units the offerwall provider books a day; 0: never uses it
    bool claims = false;     // claims prize cards as payouts
    int churnAfterDryDays = 0;  // stops after this many days in a row without a super win; 0: never
};

struct SimulationProfile {
    std::vector<PlayerKind> kinds;
};

// Reads a profile ({"kinds": [...]}); none, with the reason, when it does not read as one.
std::optional<SimulationProfile> ParseProfile(const std::string& text, std::string* why);

// What one day of the fleet did.
struct DayStats {
    int playersActive = 0;
    std::int64_t cards = 0;
    std::int64_t spins = 0;
    double coinsEarned = 0;
    double coinsSpent = 0;
    std::int64_t levelups = 0;
    std::int64_t superWins = 0;
    std::map<int, int> tiers;                      // tier -> players on it at the end of the day
    std::map<std::string, std::int64_t> vouchers;  // ledger credit kind -> units
    double payoutsRequested = 0;                   // dollars
    double payoutsPaid = 0;                        // dollars
    std::int64_t payoutsRequestedCount = 0;
    std::int64_t payoutsPaidCount = 0;
    std::int64_t adsWatched = 0;
};

// The credit kinds of the backend's ledger, in the report's column order.
inline const std::vector<std::string>& VoucherSources() {
    static const std::vector<std::string> kSources{"welcome_bonus", "impression", "playtime"};
    return kSources;
}

// One row per day; tier columns for every tier the fleet reached.
std::string DaysCsv(const std::vector<DayStats>& days);
// A self-contained page with the charts as inline SVG.
std::string HtmlReport(const std::vector<DayStats>& days, int players,
                       const nlohmann::json& summary);

// A breach of the money rules on one player's account, with the entries that show it.
struct MoneyBreach {
    std::string userId;
    std::string what;
    nlohmann::json entries;
};
// Checks one account from the operator API: credited = vault + wallet + paid + pending, no
// balance negative at any entry, no payout booked or refunded twice.
std::vector<MoneyBreach> CheckAccount(const nlohmann::json& account);

}  // namespace pw::app
