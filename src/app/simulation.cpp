/*
 * Turns a JSON profile into checked player kinds, renders daily statistics as CSV or as an HTML
 * page with inline SVG charts, and audits an account's money. Parsing stops at the first bad field
 * and reports it through the why string, while the audit gathers its breaches and carries on. Both
 * reports size their tier columns or series from the highest tier seen on any day and fill gaps
 * with zero, so rows and series keep equal length. The chart functions scale their values and draw
 * the shapes, then hand them to a shared frame that adds title, grid, axis labels and legend.
 */
#include "app/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace pw::app {
namespace {

using Json = nlohmann::json;

// Accepts one whole number, which sets both ends, or a two-element array. An absent key leaves lo
// and hi at the caller's defaults, unchecked. On failure lo and hi may already be overwritten, so
// the caller must discard them.
bool ReadRange(const Json& kind, const char* key, int lowest, int& lo, int& hi, std::string* why) {
    const auto it = kind.find(key);
    if (it == kind.end()) {
        return true;
    }
    // Compares in 64 bits before anything is narrowed to int, so a huge number is refused here
    // instead of wrapping into a valid one.
    const auto small = [](const Json& v) {
        return v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
               v.get<std::int64_t>() <= 100000;
    };
    if (small(*it)) {
        lo = hi = it->get<int>();
    } else if (it->is_array() && it->size() == 2 && small((*it)[0]) && small((*it)[1])) {
        lo = (*it)[0].get<int>();
        hi = (*it)[1].get<int>();
    } else {
        // Picks the message only: 250000 has the right shape and is out of range, while 2.5 or a
        // three-element array is told which form is expected.
        const bool shaped = it->is_number_integer() ||
                            (it->is_array() && it->size() == 2 && (*it)[0].is_number_integer() &&
                             (*it)[1].is_number_integer());
        *why = std::string("\"") + key + "\" " +
               (shaped ? "is out of range" : "must be a whole number or [lowest, highest]");
        return false;
    }
    // Catches what the per-number test lets through, such as the reversed pair [5, 2], or 0 where
    // the caller asks for at least 1.
    if (lo < lowest || hi < lo || hi > 100000) {
        *why = std::string("\"") + key + "\" is out of range";
        return false;
    }
    return true;
}

// A whole number from 0 to 10^9, or the default when the key is absent.
bool ReadCount(const Json& kind, const char* key, int& value, std::string* why) {
    const auto it = kind.find(key);
    if (it == kind.end()) {
        return true;
    }
    // The type test comes first because the 64-bit reads are only meaningful for a number. The
    // upper limit fits an int, so the later conversion loses nothing.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > 1000000000) {
        *why = std::string("\"") + key + "\" must be a whole number from 0 to 10^9";
        return false;
    }
    value = it->get<int>();
    return true;
}

}  // namespace

// Returns a profile only if every kind passes; one bad kind rejects the whole text. On failure why
// names the kind where its name is known, so it must point to a valid string.
std::optional<SimulationProfile> ParseProfile(const std::string& text, std::string* why) {
    // With exceptions switched off, malformed text yields a discarded value. That is not an
    // object, so it fails the shape test below like any other wrong document.
    const Json doc = Json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("kinds") || !doc["kinds"].is_array() ||
        doc["kinds"].empty()) {
        *why = "a profile is an object with a non-empty \"kinds\" array";
        return std::nullopt;
    }
    SimulationProfile profile;
    for (const Json& k : doc["kinds"]) {
        if (!k.is_object()) {
            *why = "every kind is an object";
            return std::nullopt;
        }
        PlayerKind kind;
        // The kind being read is not in the list yet, hence the plus one: an unnamed second entry
        // becomes "kind2".
        kind.name = k.value("name", "kind" + std::to_string(profile.kinds.size() + 1));
        std::string what;
        // A missing key gives the default, but a key of an incompatible type throws, for example a
        // string for share. The catch turns that into an ordinary parse failure.
        try {
            kind.share = k.value("share", 1.0);
            kind.autoSpin = k.value("autoSpin", false);
            kind.ads = k.value("ads", false);
            kind.claims = k.value("claims", false);
        } catch (const Json::exception&) {
            *why = "kind \"" + kind.name + "\": a field has the wrong type";
            return std::nullopt;
        }
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // refused along with zero and negatives. Shares are not required to add up to 1 here.
        if (!(kind.share > 0) || !std::isfinite(kind.share)) {
            *why = "kind \"" + kind.name + "\": \"share\" must be above 0";
            return std::nullopt;
        }
        // The short circuit stops at the first failing field, so the text in what belongs to that
        // field.
        if (!ReadCount(k, "offerwallUnitsPerDay", kind.offerwallUnits, &what) ||
            !ReadCount(k, "churnAfterDryDays", kind.churnAfterDryDays, &what)) {
            *why = "kind \"" + kind.name + "\": " + what;
            return std::nullopt;
        }
        // Sessions may go down to 0, which allows days without play, but a session has at least 1
        // spin.
        if (!ReadRange(k, "sessionsPerDay", 0, kind.sessionsMin, kind.sessionsMax, &what) ||
            !ReadRange(k, "spinsPerSession", 1, kind.spinsMin, kind.spinsMax, &what)) {
            *why = "kind \"" + kind.name + "\": " + what;
            return std::nullopt;
        }
        // ReadRange allows up to 100000, so the tighter daily limit needs its own test. Checking
        // the maximum is enough because the minimum cannot exceed it.
        if (kind.sessionsMax > 6) {
            *why = "kind \"" + kind.name + "\": at most 6 sessions a day";
            return std::nullopt;
        }
        profile.kinds.push_back(kind);
    }
    return profile;
}

namespace {

// Reads the last key of each day's ordered tier map. With no days or only empty maps the result is
// 0, so callers still produce a tier 0 column or series.
int HighestTier(const std::vector<DayStats>& days) {
    int top = 0;
    for (const auto& d : days) {
        if (!d.tiers.empty()) {
            top = std::max(top, d.tiers.rbegin()->first);
        }
    }
    return top;
}

std::string Number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

}  // namespace

// The header and the rows are written by separate code in the same field order; a column added to
// one must be added to the other at the same place.
std::string DaysCsv(const std::vector<DayStats>& days) {
    const int top = HighestTier(days);
    std::ostringstream out;
    out << "day,players_active,cards,spins,coins_earned,coins_spent,levelups,super_wins";
    // A top tier of 2 gives tier_0, tier_1 and tier_2 in the header, even if some of them occur on
    // no day.
    for (int t = 0; t <= top; ++t) {
        out << ",tier_" << t;
    }
    for (const auto& s : VoucherSources()) {
        out << ",vouchers_" << s;
    }
    out << ",payouts_requested,payouts_requested_usd,payouts_paid,payouts_paid_usd,ads_watched\n";
    for (std::size_t i = 0; i < days.size(); ++i) {
        const DayStats& d = days[i];
        out << i + 1 << ',' << d.playersActive << ',' << d.cards << ',' << d.spins << ','
            << Number(d.coinsEarned) << ',' << Number(d.coinsSpent) << ',' << d.levelups << ','
            << d.superWins;
        for (int t = 0; t <= top; ++t) {
            // Uses find so that a tier missing on this day prints 0 and the later columns stay
            // aligned.
            const auto it = d.tiers.find(t);
            out << ',' << (it != d.tiers.end() ? it->second : 0);
        }
        for (const auto& s : VoucherSources()) {
            const auto it = d.vouchers.find(s);
            out << ',' << (it != d.vouchers.end() ? it->second : 0);
        }
        out << ',' << d.payoutsRequestedCount << ',' << Number(d.payoutsRequested) << ','
            << d.payoutsPaidCount << ',' << Number(d.payoutsPaid) << ',' << d.adsWatched << '\n';
    }
    return out.str();
}

namespace {

// The margins leave a plot area 434 wide (640 - 56 - 150) and 200 high (260 - 30 - 30). The wide
// right margin holds the legend.
constexpr double kW = 640, kH = 260, kLeft = 56, kRight = 150, kTop = 30, kBottom = 30;
const char* const kColours[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};

// Works one character at a time on the input, so the ampersand of an inserted entity is not
// escaped again: "a<b" becomes "a&lt;b".
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One named line or bar layer with one value per day. The charts take the day count from the first
// series and index the others with it, so all series in a chart must be equally long.
struct Series {
    std::string name;
    std::vector<double> values;
};

// An axis label short enough for the margin: 187000 reads "187k", 1087.5 "1088", 0.25 keeps
// its decimals.
std::string AxisLabel(double v) {
    char buffer[32];
    const double a = std::fabs(v);
    if (a >= 1e6) {
        std::snprintf(buffer, sizeof buffer, "%.3gM", v / 1e6);
    } else if (a >= 1e4) {
        // Three significant digits, so 12345 reads "12.3k".
        std::snprintf(buffer, sizeof buffer, "%.3gk", v / 1e3);
    } else if (a >= 100 || a == std::floor(a)) {
        // The floor test lets small whole values, 0 included, print without decimals; 12.5 falls
        // through and reads "12.50".
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f", v);
    }
    return buffer;
}

// The caller must have scaled body with the same top that is passed here, otherwise the axis
// labels would not match the shapes.
std::string Frame(const std::string& title, double top, std::size_t count, std::ostringstream& body,
                  const std::vector<Series>& series) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kW << "\" height=\"" << kH
        << "\" font-family=\"sans-serif\" font-size=\"11\">";
    svg << "<text x=\"" << kLeft << "\" y=\"16\" font-size=\"14\" font-weight=\"bold\">"
        << Escape(title) << "</text>";
    const double plotH = kH - kTop - kBottom;
    for (int g = 0; g <= 4; ++g) {
        // SVG y grows downwards, so the zero line is at y 230 and the top line at y 30. With a top
        // of 8 the five labels read 0, 2, 4, 6 and 8.
        const double y = kTop + plotH - plotH * g / 4;
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << y << "\" y2=\""
            << y << "\" stroke=\"#ddd\"/><text x=\"" << kLeft - 4 << "\" y=\"" << y + 4
            << "\" text-anchor=\"end\">" << AxisLabel(top * g / 4) << "</text>";
    }
    svg << "<text x=\"" << (kLeft + kW - kRight) / 2 << "\" y=\"" << kH - 6
        << "\" text-anchor=\"middle\">day 1 to " << count << "</text>";
    // Shapes go in after the grid because SVG paints in document order, which keeps the grid lines
    // behind them.
    svg << body.str();
    for (std::size_t s = 0; s < series.size(); ++s) {
        // Legend rows are 14 units apart. Colours are picked by series index modulo 10, as in the
        // chart functions, so an entry matches its shape; an eleventh series repeats the first
        // colour.
        const double y = kTop + 14.0 * static_cast<double>(s);
        svg << "<rect x=\"" << kW - kRight + 10 << "\" y=\"" << y << "\" width=\"10\" height=\"10\""
            << " fill=\"" << kColours[s % 10] << "\"/><text x=\"" << kW - kRight + 24 << "\" y=\""
            << y + 9 << "\">" << Escape(series[s].name) << "</text>";
    }
    svg << "</svg>";
    return svg.str();
}

std::string StackedBars(const std::string& title, const std::vector<Series>& series) {
    const std::size_t count = series.empty() ? 0 : series[0].values.size();
    double top = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double sum = 0;
        for (const auto& s : series) {
            sum += s.values[i];
        }
        // The scale comes from the tallest daily total, not the largest single value, since the
        // layers of a day are piled up.
        top = std::max(top, sum);
    }
    // All-zero or empty data would otherwise divide by zero below.
    top = top > 0 ? top : 1;
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    const double bar = count > 0 ? plotW / static_cast<double>(count) : plotW;
    std::ostringstream body;
    for (std::size_t i = 0; i < count; ++i) {
        double base = 0;
        for (std::size_t s = 0; s < series.size(); ++s) {
            // For a day with values 2 and 6 and a top of 8, the layers are 50 and 150 high. The
            // second starts at base 50, so its upper edge is at 230 - 50 - 150 = 30, the top of
            // the plot.
            const double h = plotH * series[s].values[i] / top;
            if (h > 0) {
                // Each day owns a slot of width bar; the rectangle takes the middle 80 percent,
                // leaving a tenth free on either side. The title element gives browsers a hover
                // text.
                body << "<rect x=\"" << kLeft + bar * static_cast<double>(i) + bar * 0.1
                     << "\" y=\"" << kTop + plotH - base - h << "\" width=\"" << bar * 0.8
                     << "\" height=\"" << h << "\" fill=\"" << kColours[s % 10] << "\"><title>day "
                     << i + 1 << " " << Escape(series[s].name) << ": "
                     << Number(series[s].values[i]) << "</title></rect>";
            }
            base += h;
        }
    }
    return Frame(title, top, count, body, series);
}

std::string Lines(const std::string& title, const std::vector<Series>& series) {
    const std::size_t count = series.empty() ? 0 : series[0].values.size();
    double top = 0;
    // Lines overlap instead of stacking, so the largest single value sets the scale.
    for (const auto& s : series) {
        for (double v : s.values) {
            top = std::max(top, v);
        }
    }
    top = top > 0 ? top : 1;
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    // Dividing by one less than the count puts the first and last day on the plot's edges: 8 days
    // are 62 apart. A single day gets step 0 and sits on the left edge.
    const double step = count > 1 ? plotW / static_cast<double>(count - 1) : 0;
    std::ostringstream body;
    for (std::size_t s = 0; s < series.size(); ++s) {
        body << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << kColours[s % 10]
             << "\" points=\"";
        for (std::size_t i = 0; i < count; ++i) {
            body << kLeft + step * static_cast<double>(i) << ','
                 << kTop + plotH - plotH * series[s].values[i] / top << ' ';
        }
        body << "\"/>";
    }
    return Frame(title, top, count, body, series);
}

}  // namespace

// Builds day-aligned series from the statistics and places four charts under a table of the
// summary. Styles and charts are inline, so the page loads no other file.
std::string HtmlReport(const std::vector<DayStats>& days, int players, const Json& summary) {
    const int top = HighestTier(days);
    std::vector<Series> tiers;
    for (int t = 0; t <= top; ++t) {
        Series s{"tier " + std::to_string(t), {}};
        for (const auto& d : days) {
            const auto it = d.tiers.find(t);
            // A zero is pushed for a day without this tier, which keeps position i in every series
            // equal to day i.
            s.values.push_back(it != d.tiers.end() ? it->second : 0);
        }
        tiers.push_back(std::move(s));
    }
    Series dollars{"requested", {}}, paid{"paid", {}}, retention{"active share", {}};
    std::vector<Series> vouchers;
    for (const auto& source : VoucherSources()) {
        vouchers.push_back({source, {}});
    }
    for (const auto& d : days) {
        // A day without active players divides by 1 instead of 0. Otherwise 50 dollars requested
        // by 200 active players plots as 0.25.
        const double active = d.playersActive > 0 ? d.playersActive : 1;
        dollars.values.push_back(d.payoutsRequested / active);
        paid.values.push_back(d.payoutsPaid / active);
        retention.values.push_back(players > 0 ? static_cast<double>(d.playersActive) / players
                                               : 0);
        for (std::size_t s = 0; s < vouchers.size(); ++s) {
            // The vouchers vector was filled in the order of VoucherSources, so the same index
            // names the same source in both.
            const auto it = d.vouchers.find(VoucherSources()[s]);
            vouchers[s].values.push_back(it != d.vouchers.end() ? static_cast<double>(it->second)
                                                                : 0);
        }
    }
    std::ostringstream out;
    out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>prizewheel simulation"
           "</title><style>body{font-family:sans-serif;margin:24px}td,th{padding:2px 10px;"
           "text-align:right}</style></head><body><h1>prizewheel simulation</h1>";
    out << "<p>" << players << " players, " << days.size() << " days.</p><table>";
    for (const auto& [key, value] : summary.items()) {
        // The value is dumped as JSON text, so strings keep their quotes and nested objects stay
        // readable; escaping comes after the dump because that text may hold markup characters.
        out << "<tr><th>" << Escape(key) << "</th><td>" << Escape(value.dump()) << "</td></tr>";
    }
    out << "</table>";
    out << "<div>" << StackedBars("Players by tier at the end of each day", tiers) << "</div>";
    out << "<div>" << Lines("Dollars per active player-day", {dollars, paid}) << "</div>";
    out << "<div>" << StackedBars("Vouchers credited by source", vouchers) << "</div>";
    out << "<div>" << Lines("Retention (players active / fleet)", {retention}) << "</div>";
    out << "</body></html>\n";
    return out.str();
}

// Replays the ledger to rebuild both balances, then compares them with the stored balances and the
// payout list. An empty result means every check held. Absent fields count as zero or empty text,
// so an account without a ledger must have zero balances.
std::vector<MoneyBreach> CheckAccount(const Json& account) {
    std::vector<MoneyBreach> breaches;
    const std::string user = account.value("userId", "");
    const Json& ledger = account.contains("ledger") ? account["ledger"] : Json::array();
    std::int64_t credited = 0, vault = 0, wallet = 0;
    std::map<std::string, int> booked, refunded;
    Json creditEntries = Json::array();
    for (const Json& e : ledger) {
        const std::string kind = e.value("kind", "");
        const std::int64_t amount = e.value("amount", std::int64_t{0});
        // Every entry not marked as vault goes to the wallet total.
        const bool isVault = e.value("account", "") == "vault";
        (isVault ? vault : wallet) += amount;
        // Only kinds listed as voucher sources count as money coming in; other entries still move
        // the balances.
        if (std::find(VoucherSources().begin(), VoucherSources().end(), kind) !=
            VoucherSources().end()) {
            credited += amount;
        }
        // Tested after each entry, so a temporary dip is caught: +5, -8, +10 ends at 7 but is
        // reported at -3.
        if ((isVault ? vault : wallet) < 0) {
            breaches.push_back({user,
                                std::string(isVault ? "vault" : "wallet") +
                                    " negative after entry " + std::to_string(e.value("id", 0)),
                                e});
        }
        // The count rises only for payout entries, and the second and each later entry with the
        // same ref is reported.
        if (kind == "payout" && ++booked[e.value("ref", "")] > 1) {
            breaches.push_back({user, "payout " + e.value("ref", "") + " booked twice", e});
        }
        // These counts are used again below, so the whole ledger has to be read before the payouts
        // are checked.
        if (kind == "payout_refund" && ++refunded[e.value("ref", "")] > 1) {
            breaches.push_back({user, "payout " + e.value("ref", "") + " refunded twice", e});
        }
    }
    std::int64_t paid = 0, pending = 0;
    std::set<std::string> ids;
    for (const Json& p : account.value("payouts", Json::array())) {
        const std::string status = p.value("status", "");
        const std::int64_t units = p.value("units", std::int64_t{0});
        // Failed payouts are in neither sum; their units are expected to be back in the balances.
        if (status == "paid") {
            paid += units;
        } else if (status == "pending") {
            pending += units;
        }
        if (!ids.insert(p.value("id", "")).second) {
            breaches.push_back({user, "payout " + p.value("id", "") + " listed twice", p});
        }
        // Looking up an id with no refund gives 0, so a missing refund is reported here as well as
        // a repeated one.
        if (status == "failed" && refunded[p.value("id", "")] != 1) {
            breaches.push_back(
                {user, "failed payout " + p.value("id", "") + " not refunded once", p});
        }
    }
    const std::int64_t vaultNow = account.value("vault", std::int64_t{0});
    const std::int64_t walletNow = account.value("wallet", std::int64_t{0});
    // The stored balances must equal the replayed ones separately; a shift between vault and
    // wallet would leave their sum unchanged and pass the next check.
    if (vaultNow != vault || walletNow != wallet) {
        breaches.push_back({user,
                            "balances (vault " + std::to_string(vaultNow) + ", wallet " +
                                std::to_string(walletNow) + ") differ from the ledger (" +
                                std::to_string(vault) + ", " + std::to_string(wallet) + ")",
                            ledger});
    }
    // Every credited unit must be held, paid or pending. With 100 credited, a vault of 50, a
    // wallet of 20 and a pending payout of 30, both sides are 100.
    if (credited != vaultNow + walletNow + paid + pending) {
        breaches.push_back({user,
                            "credited " + std::to_string(credited) +
                                " != vault + wallet + paid + pending " +
                                std::to_string(vaultNow + walletNow + paid + pending),
                            ledger});
    }
    // Looks at the stored balances, which the running check on the ledger does not cover.
    if (vaultNow < 0 || walletNow < 0) {
        breaches.push_back(
            {user, "negative balance", Json{{"vault", vaultNow}, {"wallet", walletNow}}});
    }
    return breaches;
}

}  // namespace pw::app
