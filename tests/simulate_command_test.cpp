// The economy simulator: a small fleet of real headless games against a real backend, its
// report held against the backend's own totals, and the money check on accounts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/simulation.h"
#include "child_process.h"
#include "testing/backend_process.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The columns of days.csv by name, one map per day.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& text) {
    // The first line with any cells becomes the header, and each later line becomes a map from
    // column name to cell. Lines are cut at plain commas with no handling of quotes, so this suits
    // reports whose cells hold no commas. Empty text gives no rows.
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        // Reading up to the next comma keeps an empty cell in the middle but yields none after a
        // trailing comma: "a,,b" gives three cells, "a,b," only two.
        for (std::string c; std::getline(cellsIn, c, ',');) {
            cells.push_back(c);
        }
        // An empty header doubles as the sign that no header has been read yet, so no separate
        // flag is needed.
        if (header.empty()) {
            header = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        // The shorter of header and row sets the limit. A column the row lacks stays out of the
        // map, so a later at() on it throws and fails the test instead of passing as an empty
        // value.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) {
            row[header[i]] = cells[i];
        }
        rows.push_back(row);
    }
    return rows;
}

// Each test gets a fresh folder with a valid two-kind profile in it, starts its own backend, and
// then runs the built simulator against that backend as a separate process.
class SimulateCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* exe = std::getenv("PW_PRIZEWHEEL");
        // A fatal failure in SetUp keeps the test body from running, and it also stops the null
        // pointer from reaching the string assignment below.
        ASSERT_NE(exe, nullptr) << "PW_PRIZEWHEEL is not set";
        exe_ = exe;
        profile_ = dir_.path() / "profile.json";
        // A pair such as [4, 8] is a range from least to most, while a single number fixes the
        // value. The kinds differ on purpose: one taps and claims, the other auto-spins, watches
        // ads and can leave, so one run covers both ways of playing.
        testing::WriteBytes(profile_, R"({"kinds": [
          {"name": "tapper", "share": 1, "sessionsPerDay": 1, "spinsPerSession": [4, 8],
           "offerwallUnitsPerDay": 200, "claims": true},
          {"name": "auto", "share": 1, "sessionsPerDay": [1, 2], "spinsPerSession": 12,
           "autoSpin": true, "ads": true, "churnAfterDryDays": 1}]})");
    }

    // Runs four players for three days with a fixed seed, so two calls against fresh backends are
    // comparable. The settings path comes from the backend itself, which gives the players the
    // same keys as the server. The result carries the exit code and the captured error text.
    testing::ProcessResult Simulate(const testing::BackendProcess& server, const fs::path& out,
                                    std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{exe_,         "simulate",
                                      "--backend",  server.url(),
                                      "--settings", server.settingsPath(),
                                      "--data",     (testing::SourceDir() / "Data").string(),
                                      "--profile",  profile_.string(),
                                      "--players",  "4",
                                      "--days",     "3",
                                      "--seed",     "11",
                                      "--jobs",     "4",
                                      "-o",         out.string()};
        // Extra arguments go last, after the fixed ones.
        argv.insert(argv.end(), extra.begin(), extra.end());
        return testing::RunProcess(argv);
    }

    // Belongs to the fixture and so outlives the backend handles, which are locals of the test
    // bodies and keep their database files in this folder.
    testing::TempDir dir_;
    std::string exe_;
    // Tests change either the file's contents or this path before calling Simulate, which reads
    // the path at the time of the call.
    fs::path profile_;
};

TEST_F(SimulateCommandTest, TheReportAgreesWithTheBackendAndTheSameSeedGivesTheSameReport) {
    // A database file of its own means the totals start from nothing, so they can be compared with
    // the report without subtracting earlier play.
    testing::BackendProcess first((dir_.path() / "a.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(first.running()) << first.error();
    const auto run = Simulate(first, dir_.path() / "a");
    // Fatal, because everything below reads files that a failed run may not have written.
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto days = ReadCsv(testing::ReadBytes(dir_.path() / "a" / "days.csv"));
    ASSERT_EQ(days.size(), 3u);
    const Json totals = first.Admin("GET", "/totals");
    // A missing "balanced" field counts as false, so a changed reply fails here rather than
    // passing unnoticed.
    EXPECT_TRUE(totals.value("balanced", false)) << totals.dump();
    std::int64_t vouchers = 0, spins = 0;
    for (const auto& d : days) {
        // The column names are built from the simulator's own list of sources. A source in that
        // list without a matching column makes at() throw.
        for (const auto& source : app::VoucherSources()) {
            vouchers += std::stoll(d.at("vouchers_" + source));
        }
        spins += std::stoll(d.at("spins"));
    }
    // The two sides are counted separately: the left from the report's daily columns, the right by
    // the backend from what it credited.
    EXPECT_EQ(vouchers, totals["credited"].get<std::int64_t>());
    EXPECT_EQ(totals["users"].get<int>(), 4);
    EXPECT_EQ(std::stoi(days[0].at("players_active")), 4);
    // Four players with at least four spins each: a tapper's shortest session has 4 spins and an
    // auto-spinner's has 12.
    EXPECT_GE(spins, 4 * 4);
    // The players who auto-spin leave after a day without a super win; none come back.
    for (std::size_t i = 1; i < days.size(); ++i) {
        // Equal counts pass too, since a day on which nobody leaves is allowed.
        EXPECT_LE(std::stoi(days[i].at("players_active")),
                  std::stoi(days[i - 1].at("players_active")));
    }
    // Every card and super win a player's rows count is a play its profile on the backend
    // counts (a super win counts as a play of its own), tapping or auto-spinning.
    std::map<int, std::int64_t> plays;
    // Counts the rows seen for each kind; only the number of different kinds is checked, not how
    // often each occurs.
    std::map<std::string, int> kinds;
    for (int day = 1; day <= 3; ++day) {
        // The fixed "day-00" prefix fits one-digit days only, giving day-001.csv to day-003.csv
        // here. A run of ten days or more would need the number padded differently.
        const auto rows = ReadCsv(testing::ReadBytes(dir_.path() / "a" / "days" /
                                                     ("day-00" + std::to_string(day) + ".csv")));
        for (const auto& row : rows) {
            // Adds up over the three days, so a player with 12 spins and 1 super win on one day
            // contributes 13 plays for it. Players are keyed by the number in the row, which also
            // names their folder below.
            plays[std::stoi(row.at("player"))] +=
                std::stoll(row.at("spins")) + std::stoll(row.at("super_wins"));
            ++kinds[row.at("kind")];
        }
    }
    // Every player must appear in at least one daily file, otherwise the comparison below would
    // silently cover fewer accounts.
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(kinds.size(), 2u) << "both kinds in the fleet";
    // The profile request needs the same keys the backend runs with, so they are read from its
    // settings file rather than written out here.
    const Json keys = Json::parse(testing::ReadBytes(first.settingsPath()));
    httplib::Client client(first.url());
    for (const auto& [player, played] : plays) {
        // The player's number leads to its folder, and the device id stored there leads to its
        // account on the backend.
        std::string device = testing::ReadBytes(dir_.path() / "a" / "players" /
                                                ("p" + std::to_string(player)) / "device_id");
        // Cuts trailing line feeds, which must not end up in a request header. For "abc\n" the
        // last other character is at 2, so erasing starts at 3. If nothing but line feeds is
        // there, npos + 1 wraps to 0 and the text becomes empty.
        device.erase(device.find_last_not_of('\n') + 1);
        const auto res =
            client.Get("/user/v1/profile", {{"X-Api-Key", keys["apiKey"].get<std::string>()},
                                            {"X-Client-Token", keys["appToken"].get<std::string>()},
                                            {"X-User-Id", "headless-" + device}});
        // The result is false when no reply came at all, so it is tested before the status is
        // read. The check is fatal because the body is parsed next.
        ASSERT_TRUE(res && res->status == 200) << player;
        EXPECT_EQ(Json::parse(res->body)["basic"]["played"].get<std::int64_t>(), played) << player;
    }
    // The auto-spinners watch the ads offered; each watched one is an impression credit.
    std::int64_t ads = 0;
    for (const auto& d : days) {
        ads += std::stoll(d.at("ads_watched"));
    }
    EXPECT_GT(ads, 0);
    const Json summary = Json::parse(testing::ReadBytes(dir_.path() / "a" / "summary.json"));
    EXPECT_EQ(summary["credited"], totals["credited"]);
    EXPECT_EQ(summary["breaches"], 0);
    // Kept until the end of the test, where the second run's report must equal it byte for byte.
    const std::string html = testing::ReadBytes(dir_.path() / "a" / "report.html");
    std::size_t charts = 0;
    // Each search starts one character past the last match, so the same tag is not counted twice
    // and the loop ends once none is left.
    for (auto at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) {
        ++charts;
    }
    EXPECT_EQ(charts, 4u);
    // Axis labels fit the chart's left margin (about six characters of 11 px text).
    const std::string anchor = "text-anchor=\"end\">";
    for (auto at = html.find(anchor); at != std::string::npos; at = html.find(anchor, at + 1)) {
        // The label runs from just after the anchor text to the next tag: for "12.5k</text>" it is
        // "12.5k", five characters long.
        const auto from = at + anchor.size();
        const std::string label = html.substr(from, html.find('<', from) - from);
        EXPECT_LE(label.size(), 6u) << label;
    }
    EXPECT_EQ(html.find("<script"), std::string::npos) << "self-contained, nothing fetched";

    // The second run needs an empty database as well. On the first backend the players of the
    // first run would already exist and the two runs would not start alike.
    testing::BackendProcess second((dir_.path() / "b.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(second.running()) << second.error();
    const auto again = Simulate(second, dir_.path() / "b");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The comparison is byte for byte, so nothing that differs between runs, such as a clock time
    // or a random id, may reach these files.
    EXPECT_EQ(testing::ReadBytes(dir_.path() / "b" / "days.csv"),
              testing::ReadBytes(dir_.path() / "a" / "days.csv"));
    EXPECT_EQ(testing::ReadBytes(dir_.path() / "b" / "report.html"), html);
}

TEST_F(SimulateCommandTest, ABadProfileOrOutputFolderStopsBeforeAnyonePlays) {
    testing::BackendProcess server((dir_.path() / "c.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    // The range runs backwards, from 5 down to 2. The file is still valid JSON, so it is the range
    // check that must refuse it.
    testing::WriteBytes(profile_, R"({"kinds": [{"name": "x", "spinsPerSession": [5, 2]}]})");
    const auto bad = Simulate(server, dir_.path() / "c");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("\"spinsPerSession\" is out of range"), std::string::npos) << bad.err;

    fs::create_directories(dir_.path() / "mine");
    // A file the simulator did not write stands for someone's own work. The run must stop and
    // leave it unchanged.
    testing::WriteBytes(dir_.path() / "mine" / "thesis.txt", "keep me");
    // The profile is made valid again first, so the occupied folder is the only reason left for
    // the second run to fail.
    testing::WriteBytes(profile_, R"({"kinds": [{"name": "x"}]})");
    const auto taken = Simulate(server, dir_.path() / "mine");
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(testing::ReadBytes(dir_.path() / "mine" / "thesis.txt"), "keep me");
    // Asked after both refused runs on the same server, so one check shows that neither of them
    // registered a player.
    EXPECT_EQ(server.Admin("GET", "/totals")["users"], 0);
}

TEST_F(SimulateCommandTest, AFolderGivenAsProfileOrTablesWithoutTablesGetsItsMessage) {
    testing::BackendProcess server((dir_.path() / "d.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    const fs::path kept = profile_;
    // The path exists but is a folder, which has to give a message of its own rather than a
    // complaint about the profile's contents.
    profile_ = dir_.path();
    const auto folder = Simulate(server, dir_.path() / "d");
    EXPECT_EQ(folder.exitCode, 1) << folder.err;
    EXPECT_NE(folder.err.find("is not a file"), std::string::npos) << folder.err;

    // Back to a readable profile, so that the tables folder is what stops the next run.
    profile_ = kept;
    testing::WriteBytes(profile_, R"({"kinds": [{"name": "x"}]})");
    // Built by hand because Simulate passes the shipped tables as --data, and this run must name a
    // folder that does not exist.
    std::vector<std::string> argv{exe_,         "simulate",
                                  "--backend",  server.url(),
                                  "--settings", server.settingsPath(),
                                  "--data",     (dir_.path() / "no-tables").string(),
                                  "--profile",  profile_.string(),
                                  "-o",         (dir_.path() / "e").string()};
    const auto tables = testing::RunProcess(argv);
    EXPECT_EQ(tables.exitCode, 1) << tables.err;
    EXPECT_NE(tables.err.find("--data:"), std::string::npos) << tables.err;
    EXPECT_EQ(server.Admin("GET", "/totals")["users"], 0);
}

// A database of its own on the PostgreSQL cluster named by PW_TEST_PG_URL, dropped at the end.
class PostgresDatabase {
  public:
    // Creates the database at once and works out its address. If either step throws, the object
    // does not exist and its destructor does not run.
    explicit PostgresDatabase(std::string adminUrl) : adminUrl_(std::move(adminUrl)) {
        // Two random numbers keep test runs that share a cluster apart. The name holds only
        // lower-case letters, digits and underscores, so it can go into the SQL below without
        // quoting.
        name_ = "pw_simulate_" + std::to_string(std::random_device{}()) + "_" +
                std::to_string(std::random_device{}());
        pqxx::connection conn(adminUrl_);
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
        pqxx::nontransaction(conn).exec("CREATE DATABASE " + name_);
        // The cluster's address with this database in place of the one it names.
        const auto authority = adminUrl_.find("://") + 3;
        // Both searches start after "://", as otherwise the slashes of the scheme would be taken
        // for the one before the database name.
        const auto query = adminUrl_.find('?', authority);
        const auto slash = adminUrl_.find('/', authority);
        // Everything before the path is kept, the new name follows, and the query goes back on:
        // HOST/main?x=1 becomes HOST/NAME?x=1. Without a slash the cut falls at the question mark.
        // With neither, both positions are npos and the whole address is kept.
        url_ = adminUrl_.substr(0, std::min(slash, query)) + "/" + name_ +
               (query == std::string::npos ? "" : adminUrl_.substr(query));
    }
    ~PostgresDatabase() {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // swallowed and the database stays on the cluster.
        try {
            pqxx::connection conn(adminUrl_);
            // The drop goes through the administrative address because a database cannot be
            // dropped over a connection to itself. FORCE ends sessions that others still hold on
            // it, which would otherwise block the drop.
            pqxx::nontransaction(conn).exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    const std::string& url() const { return url_; }

  private:
    std::string adminUrl_, name_, url_;
};

// The backend the simulator starts keeps its ledger in PostgreSQL when --db names one.
TEST_F(SimulateCommandTest, ABackendOnPostgresqlKeepsTheFleetsMoney) {
    const char* cluster = std::getenv("PW_TEST_PG_URL");
    // An empty value is treated like an unset one. On CI that is a failure, so this test cannot
    // drop out there unnoticed; elsewhere the test is skipped.
    if (cluster == nullptr || *cluster == '\0') {
        if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true") {
            FAIL() << "PW_TEST_PG_URL is not set; scripts/test starts a PostgreSQL cluster";
        }
        GTEST_SKIP() << "PW_TEST_PG_URL is not set (run through scripts/with-postgres)";
    }
    // Declared before the connection and transaction further down, so it is destroyed after them
    // and the drop comes once they are closed.
    PostgresDatabase db(cluster);
    // The keys the started backend and the players share.
    auto settings =
        Json::parse(testing::ReadBytes(testing::SourceDir() / "config" / "settings.example.json"));
    // Only the copy in memory is changed and then written to the test's folder; the example file
    // in the source tree stays as it is.
    settings["serverAdminToken"] = "simulate-test-operator";
    settings["serverTokenSecret"] = "simulate-test-token-secret";
    settings["savePassphrase"] = "simulate-test-pass";
    testing::WriteBytes(dir_.path() / "settings.json", settings.dump());
    const fs::path out = dir_.path() / "pg";
    // With --db in place of --backend the simulator starts the backend itself, so no
    // BackendProcess is made here.
    const auto run = testing::RunProcess({exe_,         "simulate",
                                          "--db",       db.url(),
                                          "--settings", (dir_.path() / "settings.json").string(),
                                          "--data",     (testing::SourceDir() / "Data").string(),
                                          "--profile",  profile_.string(),
                                          "--players",  "3",
                                          "--days",     "2",
                                          "--seed",     "4",
                                          "--jobs",     "3",
                                          "-o",         out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(out / "backend.db")) << "no SQLite file beside the report";

    const Json summary = Json::parse(testing::ReadBytes(out / "summary.json"));
    pqxx::connection conn(db.url());
    pqxx::nontransaction tx(conn);
    // exec1 throws unless exactly one row comes back, which a count without grouping gives.
    EXPECT_EQ(tx.exec1("SELECT count(*) FROM users")[0].as<int>(), 3);
    // Only kinds that bring new vouchers in are summed; transfers and payouts move or spend what
    // is already there. A sum over no rows is null in SQL, which coalesce turns into 0.
    EXPECT_EQ(tx.exec1("SELECT coalesce(sum(amount), 0) FROM ledger WHERE kind IN "
                       "('welcome_bonus', 'impression', 'playtime')")[0]
                  .as<std::int64_t>(),
              summary["credited"].get<std::int64_t>());
    EXPECT_GT(summary["credited"].get<std::int64_t>(), 0) << "the tappers' offerwall playtime";
}

// Accounts as the operator API shows them, each with the breach it must report.
TEST(MoneyCheckTest, EveryBreachIsFoundWithItsPlayer) {
    // Builds one ledger entry in the shape the check reads. The reference ties a payout entry to
    // its payout and stays empty for other kinds.
    const auto entry = [](int id, const char* account, const char* kind, int amount,
                          const char* ref = "") {
        return Json{{"id", id},     {"account", account},
                    {"kind", kind}, {"amount", amount},
                    {"ref", ref},   {"createdAt", "2027-01-04T10:00:00Z"}};
    };
    const auto payout = [](const char* id, const char* status, int units) {
        return Json{{"id", id}, {"status", status}, {"units", units}, {"amount", 1.0}};
    };
    // The shared history: 500 are credited to the vault, moved out of it and into the wallet, then
    // 300 are paid out, leaving vault 0 and wallet 200.
    const Json credit = entry(1, "vault", "playtime", 500);
    const Json move = entry(2, "vault", "transfer", -500);
    const Json in = entry(3, "wallet", "transfer", 500);
    const Json pay = entry(4, "wallet", "payout", -300, "p1");
    struct Case {
        const char* name;
        Json account;
        const char* breach;  // empty: none
    };
    // The sums behind the cases: 500 credited equals 0 + 200 + 300 pending. Without the payout
    // entry the wallet keeps 500 and the total becomes 800. Booking the payout twice gives 500 -
    // 300 - 300 = -100. A payout ahead of its refund takes the wallet to -300 and back to 0, so
    // the final balance alone would not show it. A lone credit of 500 does not match a stated
    // vault of 100.
    const std::vector<Case> cases{
        {"balanced with a pending payout",
         {{"userId", "u"},
          {"vault", 0},
          {"wallet", 200},
          {"ledger", {credit, move, in, pay}},
          {"payouts", {payout("p1", "pending", 300)}}},
         ""},
        {"a payout without its units booked off",
         {{"userId", "u"},
          {"vault", 0},
          {"wallet", 500},
          {"ledger", {credit, move, in}},
          {"payouts", {payout("p1", "paid", 300)}}},
         "credited 500 != vault + wallet + paid + pending 800"},
        {"a card paid twice",
         {{"userId", "u"},
          {"vault", 0},
          {"wallet", -100},
          {"ledger", {credit, move, in, pay, entry(5, "wallet", "payout", -300, "p1")}},
          {"payouts", {payout("p1", "paid", 300)}}},
         "payout p1 booked twice"},
        {"a wallet that dipped below zero",
         {{"userId", "u"},
          {"vault", 0},
          {"wallet", 0},
          {"ledger",
           {entry(1, "wallet", "payout", -300, "p1"),
            entry(2, "wallet", "payout_refund", 300, "p1")}},
          {"payouts", {payout("p1", "failed", 300)}}},
         "wallet negative after entry 1"},
        {"balances that are not the ledger's",
         {{"userId", "u"},
          {"vault", 100},
          {"wallet", 0},
          {"ledger", {credit}},
          {"payouts", Json::array()}},
         "differ from the ledger"},
    };
    for (const auto& c : cases) {
        const auto breaches = app::CheckAccount(c.account);
        if (std::string(c.breach).empty()) {
            // The message reads front() only when the expectation fails, and then the list has an
            // entry.
            EXPECT_TRUE(breaches.empty()) << c.name << ": " << breaches.front().what;
            continue;
        }
        bool found = false;
        for (const auto& b : breaches) {
            // One breach with the expected text and the right player is enough. An account may
            // break several rules at once, so further breaches are accepted.
            found = found || (b.what.find(c.breach) != std::string::npos && b.userId == "u");
        }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST(SimulationProfileTest, KindsReadWithTheirDefaultsAndBadOnesAreRefused) {
    std::string why;
    // The second kind gives only a share, so everything else about it must come from defaults.
    const auto profile = app::ParseProfile(
        R"({"kinds": [{"name": "a", "sessionsPerDay": [1, 3], "autoSpin": true}, {"share": 2}]})",
        &why);
    ASSERT_TRUE(profile) << why;
    ASSERT_EQ(profile->kinds.size(), 2u);
    EXPECT_EQ(profile->kinds[0].sessionsMax, 3);
    EXPECT_TRUE(profile->kinds[0].autoSpin);
    // A kind without a name is named after its place in the list, counted from 1.
    EXPECT_EQ(profile->kinds[1].name, "kind2");
    EXPECT_EQ(profile->kinds[1].spinsMin, 10);
    // Each text breaks one thing: the outer type, an empty list, a share of zero, a string where a
    // flag belongs, a count of 7 sessions a day, and text that is not JSON.
    for (const char* bad : {"[]", "{\"kinds\": []}", "{\"kinds\": [{\"share\": 0}]}",
                            "{\"kinds\": [{\"ads\": \"yes\"}]}",
                            "{\"kinds\": [{\"sessionsPerDay\": 7}]}", "not json"}) {
        EXPECT_FALSE(app::ParseProfile(bad, &why)) << bad;
    }
}

}  // namespace
}  // namespace pw
