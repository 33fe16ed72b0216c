// Money under load: many clients moving units of the same users at once, across two server
// processes on PostgreSQL, and a server killed mid-load. The totals must balance exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "server_process.h"

namespace pw::server::testing {
namespace {

// Units the server is expected to credit per event. The totals checks multiply these by counts of
// answered requests, so a changed reward on the server must be changed here too.
constexpr std::int64_t kWelcome = 1000;
constexpr std::int64_t kImpression = 50;
constexpr std::int64_t kPlaytime = 200000;
// Read before kAck wherever playtime is set up; kAck is the call whose reply carries the credited
// units.
const std::string kPending =
    "/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true";
const std::string kAck = "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime";

// TransferBody(500) gives {"reason":"transfer","value":{"amount":500,"currency":"vouchers"}}; the
// amount goes in as a bare number, without quotes.
std::string TransferBody(long long amount) {
    return R"({"reason":"transfer","value":{"amount":)" + std::to_string(amount) +
           R"(,"currency":"vouchers"}})";
}

// Every user's own books: what came in equals what the vault, the wallet and the payouts hold.
void ExpectUsersBalance(Caller& admin, const std::vector<std::string>& users) {
    for (const auto& user : users) {
        const Json u = admin.Admin("GET", "/admin/v1/users/" + user).json;
        std::int64_t credits = 0;
        std::int64_t vault = 0;
        std::int64_t wallet = 0;
        // Both balances are rebuilt from the signed ledger amounts alone, then compared with the
        // balances the server reports. Any account other than "vault" is counted as wallet.
        for (const auto& e : u.at("ledger")) {
            const std::int64_t amount = e.at("amount");
            (e.at("account") == "vault" ? vault : wallet) += amount;
            const std::string kind = e.at("kind");
            // Only these kinds bring units in from outside. A new kind of credit has to be added
            // here, or the last check below fails for users who have one.
            if (kind == "impression" || kind == "welcome_bonus" || kind == "playtime") {
                credits += amount;
            }
        }
        std::int64_t held_by_payouts = 0;
        for (const auto& p : u.at("payouts")) {
            // A failed payout holds nothing, so its units must be back in the ledger. With 201000
            // credited, 30000 transferred and one payout of 10000, vault 171000 + wallet 20000 +
            // held 10000 = 201000; once that payout fails, the wallet must show 30000 again.
            if (p.at("status") != "failed") {
                held_by_payouts += p.at("units").get<std::int64_t>();
            }
        }
        EXPECT_EQ(vault, u.at("vault")) << user;
        EXPECT_EQ(wallet, u.at("wallet")) << user;
        EXPECT_GE(u.at("vault").get<std::int64_t>(), 0);
        EXPECT_GE(u.at("wallet").get<std::int64_t>(), 0);
        EXPECT_EQ(credits, vault + wallet + held_by_payouts) << user;
    }
}

class ServerMoney : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        PW_REQUIRE_STORE(GetParam());
        fx = std::make_unique<ServerFixture>(GetParam());
    }
    // Each user leaves here with the bonus and playtime already claimed, 201000 units in all, so
    // later claims under load must add nothing. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::vector<std::string> Players(Caller& api, int n) {
        std::vector<std::string> users;
        for (int i = 0; i < n; ++i) {
            const std::string user = api.CreateUser("player-" + std::to_string(i));
            api.ApprovePaypal(user);
            EXPECT_EQ(api.Post("/reward/v1/welcome-bonus", "{}", user).status, 200);
            api.Admin("POST", "/admin/v1/users/" + user + "/playtime",
                      R"({"amount":)" + std::to_string(kPlaytime) + "}");
            api.Get(kPending, user);
            EXPECT_EQ(api.Get(kAck, user).json.at("credited"), kPlaytime);
            users.push_back(user);
        }
        return users;
    }
    // Outlives the locals of a test body, so an extra server process is destroyed before the
    // fixture whose database it uses.
    std::unique_ptr<ServerFixture> fx;
};

TEST_P(ServerMoney, ConcurrentClientsOnSharedUsersBalanceExactly) {
    // On PostgreSQL two server processes share the database, as behind a load balancer.
    std::vector<std::unique_ptr<ServerProcess>> extra;
    std::vector<std::string> urls = {fx->server->url()};
    if (GetParam() == "postgresql") {
        // Same settings and same database target as the first process, but its own log file.
        extra.push_back(std::make_unique<ServerProcess>(fx->settings_file, fx->db.target(),
                                                        fx->dir.path() / "access2.log"));
        urls.push_back(extra.back()->url());
    }
    Caller setup(urls[0], fx->settings);
    const auto users = Players(setup, 3);

    // 480 operations on three users, so threads keep meeting on the same balances.
    constexpr int kThreads = 8;
    constexpr int kOps = 60;
    std::atomic<int> impressions{0}, transfers{0}, payouts{0}, settled{0}, refused{0},
        unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // With two servers, even threads call the first and odd threads the second, so one
            // user is changed through both at once.
            Caller api(urls[static_cast<std::size_t>(t) % urls.size()], fx->settings);
            // Seeds are fixed per thread, but the draws still vary between runs: case 4 takes an
            // extra one only when it finds a pending payout.
            std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 1);
            for (int i = 0; i < kOps; ++i) {
                const std::string& user = users[rng() % users.size()];
                Reply r;
                switch (rng() % 6) {
                    case 0:
                        r = api.Post("/reward/v1/impression", "{}", user);
                        impressions += r.status == 200;
                        break;
                    case 1:
                    case 2:
                        r = api.Post("/wallet/v1/vault/transfer", TransferBody(1 + rng() % 30000),
                                     user);
                        transfers += r.status == 200;
                        break;
                    case 3:
                        r = api.Post("/payout/v1/request",
                                     R"({"option":{"type":"paypal","id":101}})", user);
                        payouts += r.status == 200;
                        break;
                    case 4: {
                        r = api.Get("/payout/v1/payouts", user);
                        for (const auto& p : r.json) {
                            if (p.at("status") == "pending") {
                                // Two threads can find the same payout pending, and the later one
                                // may get 409. That reply is checked here because only r reaches
                                // the common check after the switch.
                                const auto s = api.Admin(
                                    "POST",
                                    "/admin/v1/payouts/" + p.at("id").get<std::string>() +
                                        "/status",
                                    rng() % 2 ? R"({"status":"paid"})" : R"({"status":"failed"})");
                                settled += s.status == 200;
                                unexpected += s.status != 200 && s.status != 409;
                                // Leaves the loop over payouts, not the switch, so at most one
                                // payout is settled per operation.
                                break;
                            }
                        }
                        break;
                    }
                    default:
                        r = api.Post("/reward/v1/welcome-bonus", "{}", user);
                        // Players already claimed the bonus, so every claim here must be refused
                        // with code 120. It is checked at once because r is overwritten by the
                        // next call.
                        unexpected += r.json.value("code", 0) != 120;
                        r = api.Get(kAck, user);
                        break;
                }
                refused += r.status == 409;
                // 409 is an ordinary refusal under load; anything else, including status 0 for no
                // answer, counts as unexpected.
                unexpected += r.status != 200 && r.status != 409;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(unexpected.load(), 0);
    // Without successful transfers and payouts the balance checks would hold trivially.
    EXPECT_GT(transfers.load(), 0);
    EXPECT_GT(payouts.load(), 0);

    const Json t = setup.Totals();
    EXPECT_TRUE(t.at("balanced").get<bool>()) << t.dump();
    EXPECT_EQ(t.at("negativeBalances"), 0);
    // For three users and 40 answered impressions: 3 * 201000 + 50 * 40 = 605000. Repeated bonus
    // or playtime claims that paid again would push the total above this.
    EXPECT_EQ(t.at("credited"), static_cast<std::int64_t>(users.size()) * (kWelcome + kPlaytime) +
                                    kImpression * impressions.load());
    // Each accepted payout is worth 10000 units. Settling only moves it between the three states,
    // so their sum depends on the accepted requests alone.
    EXPECT_EQ(t.at("paid").get<std::int64_t>() + t.at("pending").get<std::int64_t>() +
                  t.at("failed").get<std::int64_t>(),
              10000 * payouts.load());
    // Errors in two users could cancel out in the totals, so each user is checked alone as well.
    ExpectUsersBalance(setup, users);
}

TEST_P(ServerMoney, AKillUnderLoadLosesNoCommittedEntryAndLeavesNoHalfTransfer) {
    Caller setup(fx->server->url(), fx->settings);
    const auto users = Players(setup, 2);

    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::atomic<int> credits_answered{0};
    std::atomic<int> credits_sent{0};
    std::atomic<int> finished{0};
    // Guards the wakeup rather than the counters, which are atomic. Notifying under it means the
    // main thread either sees the new count in its predicate or is already waiting.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            Caller api(fx->server->url(), fx->settings);
            std::mt19937 rng(static_cast<unsigned>(t) + 11u);
            // Bounded in count: the kill comes long before the end.
            for (int i = 0; i < 3000 && !stop; ++i) {
                const std::string& user = users[rng() % users.size()];
                Reply r;
                if (rng() % 2) {
                    // Counted before sending, so a request cut off by the kill is still included
                    // in the upper bound.
                    ++credits_sent;
                    r = api.Post("/reward/v1/impression", "{}", user);
                    credits_answered += r.status == 200;
                } else {
                    r = api.Post("/wallet/v1/vault/transfer", TransferBody(1 + rng() % 500), user);
                }
                if (r.status == 0) {
                    break;  // the server is gone
                }
                // The atomic increment gives the value 150 to exactly one thread, which wakes the
                // main thread while the others keep the load going.
                if (++done == 150) {
                    std::lock_guard lock(m);
                    cv.notify_all();
                }
            }
            std::lock_guard lock(m);
            ++finished;
            cv.notify_all();
        });
    }
    {
        std::unique_lock lock(m);
        // The second condition ends the wait if all six workers stop before 150 requests are
        // answered; otherwise it would never return.
        cv.wait(lock, [&] { return done.load() >= 150 || finished.load() == 6; });
    }
    // The kill comes before the stop flag so that it hits a server still under load. With the
    // order reversed, the workers could drain first.
    fx->server->Kill();
    stop = true;
    for (auto& th : threads) {
        th.join();
    }
    // Placed after the joins because a failed ASSERT returns from the test, and destroying a
    // joinable thread ends the program.
    ASSERT_GE(done.load(), 150) << "the load ended before the kill";

    fx->Restart();
    Caller after(fx->server->url(), fx->settings);
    const Json t = after.Totals();
    EXPECT_TRUE(t.at("balanced").get<bool>()) << t.dump();
    EXPECT_EQ(t.at("negativeBalances"), 0);
    // Every answered credit is booked; a credit in flight at the kill may be booked or not.
    const std::int64_t base = static_cast<std::int64_t>(users.size()) * (kWelcome + kPlaytime);
    // With two users the base is 402000. If 70 credits were answered and 74 sent, the booked total
    // must lie between 405500 and 405700.
    EXPECT_GE(t.at("credited").get<std::int64_t>(), base + kImpression * credits_answered.load());
    EXPECT_LE(t.at("credited").get<std::int64_t>(), base + kImpression * credits_sent.load());
    // A transfer booked on one side only would make vault and wallet no longer add up to the
    // user's credits.
    ExpectUsersBalance(after, users);
    // And it goes on working.
    EXPECT_EQ(after.Post("/reward/v1/impression", "{}", users[0]).status, 200);
}

TEST_P(ServerMoney, RacingClaimsPayTheWelcomeBonusAndPlaytimeOnce) {
    std::vector<std::unique_ptr<ServerProcess>> extra;
    std::vector<std::string> urls = {fx->server->url()};
    if (GetParam() == "postgresql") {
        extra.push_back(std::make_unique<ServerProcess>(fx->settings_file, fx->db.target(),
                                                        fx->dir.path() / "access2.log"));
        urls.push_back(extra.back()->url());
    }
    Caller setup(urls[0], fx->settings);
    std::vector<std::string> users;
    for (int i = 0; i < 4; ++i) {
        users.push_back(setup.CreateUser("racer-" + std::to_string(i)));
        // The playtime is set up but left unacknowledged, and the bonus unclaimed, so that the
        // threads below race for both.
        setup.Admin("POST", "/admin/v1/users/" + users.back() + "/playtime", R"({"amount":700})");
        setup.Get(kPending, users.back());
    }
    std::atomic<int> bonuses{0}, taken{0}, playtime{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            Caller api(urls[static_cast<std::size_t>(t) % urls.size()], fx->settings);
            // Every thread visits the users in the same order, which makes them likely to meet on
            // the same one.
            for (const auto& user : users) {
                const Reply bonus = api.Post("/reward/v1/welcome-bonus", "{}", user);
                bonuses += bonus.status == 200;
                taken += bonus.json.value("code", 0) == 120;
                // A reply without "credited" adds 0, so the sum shows what was paid over all
                // racing calls.
                playtime += api.Get(kAck, user).json.value("credited", 0);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(bonuses.load(), 4);
    // Eight threads claim for four users, 32 claims in all; four win and the other 28 must be told
    // code 120.
    EXPECT_EQ(taken.load(), 8 * 4 - 4);
    EXPECT_EQ(playtime.load(), 4 * 700);
    const Json t = setup.Totals();
    // 4 * (1000 + 700) = 6800, so the books must agree with what the replies claimed.
    EXPECT_EQ(t.at("credited"), 4 * (kWelcome + 700));
    EXPECT_TRUE(t.at("balanced").get<bool>()) << t.dump();
}

// The store name is both the parameter the tests compare with "postgresql" and the test name
// suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ServerMoney, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace pw::server::testing
