// The server as the game meets it: real HTTP to a started process, on both stores.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <fstream>

#include "server_process.h"

namespace pw::server::testing {
namespace {

// Drives a running server over HTTP and checks status codes, error records, balances and ledger
// totals from the outside. The parameterised tests start a process on the store named by the
// parameter, create users through a caller object, move units from bonus, impression or playtime
// into the vault, on to the wallet and out as payouts, and then compare the operator's totals.
// They reuse names such as "player-1" and expect zero balances, so each one depends on starting
// from an empty store. The startup tests at the end launch their own processes, because they check
// command line options, defaults and refused settings.
const std::string kTransfer = "/wallet/v1/vault/transfer";

// Writes the amount as a bare JSON number without checking it, so tests can also send zero,
// negative and oversized values. TransferBody(400) yields
// {"reason":"transfer","value":{"amount":400,"currency":"vouchers"}}.
std::string TransferBody(long long amount) {
    return R"({"reason":"transfer","value":{"amount":)" + std::to_string(amount) +
           R"(,"currency":"vouchers"}})";
}

// googletest builds a new object of this class for each test, so no process or caller is shared
// between tests. The string parameter is the store name, passed on to the server fixture.
class ServerApi : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        PW_REQUIRE_STORE(GetParam());
        // The server has to be up before the caller is built, since the caller takes the process's
        // URL and the settings generated with it.
        fx = std::make_unique<ServerFixture>(GetParam());
        api = std::make_unique<Caller>(fx->server->url(), fx->settings);
    }
    // at() throws when "amount" is absent, so an error record in place of a balance fails the test
    // and cannot pass for a balance of zero.
    std::int64_t Vault(const std::string& user) {
        return api->Get("/wallet/v1/vault/balance", user).json.at("amount");
    }
    std::int64_t Wallet(const std::string& user) {
        return api->Get("/wallet/v1/wallet/balance", user).json.at("amount");
    }
    // A user with `units` in the wallet, through the welcome bonus and transfers.
    std::string UserWithWallet(const std::string& name, std::int64_t units) {
        // Books the units as playtime and takes them through the whole chain: the read marks them
        // as seen, the acknowledgement credits the vault, and the transfer moves them to the
        // wallet. For 35000 units the wallet ends at 35000 and the vault back at 0.
        const std::string user = api->CreateUser(name);
        // EXPECT is used in this helper because the fatal ASSERT macros work only in functions
        // that return void, and this one returns the user id.
        EXPECT_EQ(api->Admin("POST", "/admin/v1/users/" + user + "/playtime",
                             R"({"amount":)" + std::to_string(units) + "}")
                      .status,
                  200);
        // This read must come before the acknowledgement, which pays only what an earlier read has
        // shown. Without it the vault would stay empty and the transfer below would be refused.
        api->Get("/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true",
                 user);
        api->Get("/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime", user);
        EXPECT_EQ(api->Post(kTransfer, TransferBody(units), user).status, 200);
        return user;
    }
    // Asks the server for its own bookkeeping verdict over the whole store, not just one user.
    // Tests call it after moving units; on a mismatch the full totals are printed to show which
    // figure is off.
    void ExpectBalanced() {
        const Json t = api->Totals();
        EXPECT_TRUE(t.at("balanced").get<bool>()) << t.dump();
        EXPECT_EQ(t.at("negativeBalances"), 0);
    }
    // Declared before the caller because members are destroyed in reverse order: the caller goes
    // first, then the server it talks to.
    std::unique_ptr<ServerFixture> fx;
    std::unique_ptr<Caller> api;
};

TEST_P(ServerApi, AccountCreationSignsATokenWhoseSubjectIsTheUser) {
    // Creation is called without an API key or client token. The app id and the candidate user id
    // are all it is given here.
    const Reply r =
        api->Raw("POST", "/auth/v1/create", "{}",
                 {{"X-User-Uuid", "player-1"}, {"X-App-Id", fx->settings.package_name}});
    ASSERT_EQ(r.status, 200) << r.text;
    const std::string token = r.json.at("accessToken");
    // The last dot separates the signature from the signed text, so its position is also the byte
    // count to feed into the HMAC.
    const auto last = token.rfind('.');
    // HS256 over "header.payload" with the server's secret, base64url without padding.
    unsigned char mac[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), fx->settings.token_secret.data(),
         static_cast<int>(fx->settings.token_secret.size()),
         reinterpret_cast<const unsigned char*>(token.data()), last, mac, &len);
    // EVP_EncodeBlock writes four characters per started group of three bytes plus a terminating
    // zero: 32 bytes give 44 characters, 45 with the zero, which fits in 64. The return value
    // leaves out the zero, so the resize cuts the string to exactly 44.
    std::string expected(64, '\0');
    expected.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()), mac, 32)));
    // Standard base64 and base64url differ in two characters, swapped here. The padding goes next:
    // 32 bytes leave a last group of two, hence one "=", and 43 characters remain.
    for (char& c : expected) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    while (!expected.empty() && expected.back() == '=') {
        expected.pop_back();
    }
    EXPECT_EQ(token.substr(last + 1), expected);
    // Creating the same user again is not an error and answers the same id, so a client may repeat
    // the call.
    EXPECT_EQ(api->CreateUser("player-1"), "player-1");
    EXPECT_EQ(api->Get("/user/v1/time", "player-1").status, 200);
}

TEST_P(ServerApi, AccountCreationRefusesBadCallers) {
    struct Case {
        httplib::Headers headers;
        int status;
    };
    // A missing or malformed user id is a 400, while a wrong or missing app id is a 401. The
    // second row breaks the id rule with both a space and a slash.
    const Case cases[] = {
        {{{"X-App-Id", fx->settings.package_name}}, 400},
        {{{"X-App-Id", fx->settings.package_name}, {"X-User-Uuid", "bad id/with slash"}}, 400},
        {{{"X-App-Id", "com.other.app"}, {"X-User-Uuid", "player-1"}}, 401},
        {{{"X-User-Uuid", "player-1"}}, 401},
    };
    for (const auto& c : cases) {
        const Reply r = api->Raw("POST", "/auth/v1/create", "{}", c.headers);
        EXPECT_EQ(r.status, c.status) << r.text;
        // The default of 0 makes a record without a "code" show up as a plain mismatch, as no
        // expected status is 0.
        EXPECT_EQ(r.json.value("code", 0), c.status);
    }
    // None of the refused calls may have created the account on the way: the valid keys with this
    // id must still meet an unknown user.
    EXPECT_EQ(api->Get("/user/v1/time", "player-1").status, 404);
}

TEST_P(ServerApi, AssignedIdsReplaceTheCandidateAndStayTheSame) {
    // With this setting on, the id the client proposes serves as a lookup key and the server
    // answers one of its own. The mapping has to be stable, or a second creation call would lose
    // the player's account.
    ASSERT_EQ(api->Admin("PUT", "/admin/v1/settings", R"({"assignNewUserIds":true})").status, 200);
    const std::string first = api->CreateUser("attribution-id");
    EXPECT_NE(first, "attribution-id");
    EXPECT_EQ(api->CreateUser("attribution-id"), first);
    EXPECT_NE(api->CreateUser("other-id"), first);
    EXPECT_EQ(api->Get("/user/v1/time", first).status, 200);
    // The candidate itself never becomes a user, so calls made with it are answered as unknown.
    EXPECT_EQ(api->Get("/user/v1/time", "attribution-id").status, 404);
}

TEST_P(ServerApi, EveryClientCallNeedsTheKeysAndAKnownUser) {
    const std::string user = api->CreateUser("player-1");
    // Snapshot for the comparison at the end. It is taken after the user is created, so that the
    // creation does not count as a difference.
    const Json before = api->Totals();
    struct Endpoint {
        const char* method;
        const char* path;
        const char* body;
    };
    // The bodies are well formed for their endpoints, so a refusal comes from the headers and not
    // from the body. A new client endpoint should be added here to have its access checks covered.
    const Endpoint endpoints[] = {
        {"GET", "/user/v1/time", ""},
        {"GET", "/user/v1/profile", ""},
        {"POST", "/user/v1/profile/edit?view=none", "{}"},
        {"GET", "/wallet/v1/wallet/balance", ""},
        {"GET", "/wallet/v1/vault/balance", ""},
        {"POST", "/wallet/v1/vault/transfer",
         R"({"reason":"transfer","value":{"amount":1,"currency":"vouchers"}})"},
        {"POST", "/reward/v1/impression", "{}"},
        {"GET", "/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true",
         ""},
        {"GET", "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime", ""},
        {"POST", "/reward/v1/welcome-bonus", "{}"},
        {"GET", "/wallet/v1/wallet/entries", ""},
        {"GET", "/payout/v1/options", ""},
        {"GET", "/payout/v1/paypal/auth", ""},
        {"POST", "/payout/v1/request", R"({"option":{"type":"paypal","id":101}})"},
        {"POST", "/payout/v1/request/dynamic",
         R"({"option":{"type":"paypaldynamic","id":201},"amount":1})"},
        {"GET", "/payout/v1/payouts", ""},
    };
    // An empty argument leaves the header out altogether instead of sending it empty, which lets
    // one helper build both the missing and the wrong variants.
    auto headers = [&](const std::string& key, const std::string& token, const std::string& id) {
        httplib::Headers h;
        if (!key.empty()) {
            h.emplace("X-Api-Key", key);
        }
        if (!token.empty()) {
            h.emplace("X-Client-Token", token);
        }
        if (!id.empty()) {
            h.emplace("X-User-Id", id);
        }
        return h;
    };
    const auto& s = fx->settings;
    struct Case {
        httplib::Headers headers;
        int status;
    };
    // The rows fix how refusals are told apart: 401 for a missing or wrong key or token, 400 for a
    // missing or malformed user id, 404 for a well-formed id nobody has. The run of 129 letters is
    // one past the 128 that an id may have.
    const Case cases[] = {
        {headers("", s.app_token, user), 401},
        {headers(s.api_key, "", user), 401},
        {headers(s.api_key + "x", s.app_token, user), 401},
        {headers(s.api_key, std::string(s.app_token.size(), '0'), user), 401},
        {headers(s.api_key, s.app_token, ""), 400},
        {headers(s.api_key, s.app_token, "spaces are not allowed"), 400},
        {headers(s.api_key, s.app_token, std::string(129, 'a')), 400},
        {headers(s.api_key, s.app_token, "nobody"), 404},
    };
    // Crosses 16 endpoints with 8 header sets, 128 requests in all, so an endpoint that skips one
    // of the checks is named by its method and path in the failure text.
    for (const auto& e : endpoints) {
        for (const auto& c : cases) {
            const Reply r = api->Raw(e.method, e.path, e.body, c.headers);
            EXPECT_EQ(r.status, c.status) << e.method << " " << e.path << ": " << r.text;
            EXPECT_EQ(r.json.value("code", 0), c.status) << e.path;
            EXPECT_FALSE(r.json.value("err", std::string()).empty()) << e.path;
        }
    }
    // The transfer, bonus, impression and payout calls were among those refused, so equal totals
    // show that the refusal came before anything was booked.
    EXPECT_EQ(api->Totals(), before);
}

TEST_P(ServerApi, TimeIsTheServersUtcClock) {
    const std::string user = api->CreateUser("player-1");
    const Reply r = api->Get("/user/v1/time", user);
    ASSERT_EQ(r.status, 200);
    const std::string text = r.json.at("time");
    // strptime fills just the fields its format names, so the rest must start at zero. The format
    // stops at the seconds and leaves the milliseconds and the "Z" unread, which is why the last
    // character is checked separately.
    std::tm tm{};
    ASSERT_NE(strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr) << text;
    EXPECT_EQ(text.back(), 'Z');
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // timegm reads the fields as UTC whatever the machine's time zone is; mktime would shift them.
    // Five seconds allow for a slow request.
    EXPECT_LE(std::llabs(static_cast<long long>(timegm(&tm) - now)), 5);
    // The operator can move it.
    api->Admin("PUT", "/admin/v1/settings", R"({"clockOffsetSeconds":86400})");
    // The offset is one day, 86400 seconds, and is measured against the same `now` taken before
    // the setting changed. The tolerance therefore also has to cover the time both requests took.
    const std::string later = api->Get("/user/v1/time", user).json.at("time");
    ASSERT_NE(strptime(later.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr);
    EXPECT_NEAR(static_cast<double>(timegm(&tm) - now), 86400.0, 5.0);
}

TEST_P(ServerApi, ABannedUserIsRefusedUntilUnbanned) {
    const std::string user = api->CreateUser("player-1");
    ASSERT_EQ(api->Admin("POST", "/admin/v1/users/" + user + "/ban").status, 200);
    const Reply time = api->Get("/user/v1/time", user);
    EXPECT_EQ(time.status, 403);
    EXPECT_EQ(time.json.at("code"), 403);
    // Reading and earning are both closed to a banned user. The total credited, checked below,
    // shows that the two reward calls booked nothing despite being well formed.
    EXPECT_EQ(api->Post("/reward/v1/impression", "{}", user).status, 403);
    EXPECT_EQ(api->Post("/reward/v1/welcome-bonus", "{}", user).status, 403);
    EXPECT_EQ(api->Get("/user/v1/profile", user).status, 403);
    EXPECT_EQ(api->Totals().at("credited"), 0);
    ASSERT_EQ(api->Admin("POST", "/admin/v1/users/" + user + "/unban").status, 200);
    EXPECT_EQ(api->Get("/user/v1/time", user).status, 200);
    EXPECT_EQ(api->Admin("POST", "/admin/v1/users/nobody/ban").status, 404);
}

TEST_P(ServerApi, ProfileStartsFreshAndKeepsWhatWasUploaded) {
    const std::string user = api->CreateUser("player-1");
    const Reply fresh = api->Get("/user/v1/profile", user);
    ASSERT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.json.at("vam"), -1);
    EXPECT_EQ(fresh.json.at("ps").at("name"), "insert name");
    EXPECT_EQ(fresh.json.at("ifsrc"), Json::parse("[false,false,false]"));

    // Edits the downloaded object rather than writing a new one, covering a top-level key, a
    // nested key and a key the server does not know. The later comparison of the whole object
    // would reveal a value dropped or rewritten in storage.
    Json save = fresh.json;
    save["wb"] = true;
    save["basic"]["tier"] = 3;
    save["unknownKey"] = "kept";
    ASSERT_EQ(api->Post("/user/v1/profile/edit?view=none", save.dump(), user).status, 200);
    EXPECT_EQ(api->Get("/user/v1/profile", user).json, save);

    struct Case {
        std::string body;
        int status;
    };
    // Each row breaks one thing: the syntax, the outer type, or the type of a known key at the
    // top, inside a record or inside an array. The last row has sound JSON but carries 307200
    // characters of padding, above the 262144 byte limit, so it gets 413 and not 400.
    const Case bad[] = {
        {"not json", 400},
        {"[1,2]", 400},
        {R"({"wb":"yes"})", 400},
        {R"({"basic":{"tier":"three"}})", 400},
        {R"({"basic":5})", 400},
        {R"({"ifsrc":[1,2,3]})", 400},
        {R"({"ps":{"name":7}})", 400},
        {R"({"countryIso":"DE","pad":")" + std::string(300 * 1024, 'x') + "\"}", 413},
    };
    for (const auto& c : bad) {
        const Reply r = api->Post("/user/v1/profile/edit?view=none", c.body, user);
        // The body is cut to 40 characters so that a failure on the last row does not print 300
        // KB.
        EXPECT_EQ(r.status, c.status) << c.body.substr(0, 40);
        EXPECT_EQ(r.json.value("code", 0), c.status);
    }
    // A refused upload must leave the previous save in place, neither cleared nor partly merged.
    EXPECT_EQ(api->Get("/user/v1/profile", user).json, save);
}

TEST_P(ServerApi, WelcomeBonusIsCreditedOnceThenAnswers120) {
    const std::string user = api->CreateUser("player-1");
    EXPECT_EQ(Vault(user), 0);
    const Reply first = api->Post("/reward/v1/welcome-bonus", "{}", user);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(Vault(user), 1000);
    // Repeats are answered with HTTP 409 but with code 120 in the record, one of the cases where
    // the code differs from the status. A client can tell "already credited" from other conflicts
    // by it.
    for (int i = 0; i < 3; ++i) {
        const Reply again = api->Post("/reward/v1/welcome-bonus", "{}", user);
        EXPECT_EQ(again.status, 409);
        EXPECT_EQ(again.json.at("code"), 120);
    }
    EXPECT_EQ(Vault(user), 1000);
    const Json u = api->Admin("GET", "/admin/v1/users/" + user).json;
    // One ledger line after four calls shows that the repeats were not booked at all, which an
    // unchanged balance alone would not prove.
    ASSERT_EQ(u.at("ledger").size(), 1u);
    EXPECT_EQ(u.at("ledger")[0].at("kind"), "welcome_bonus");
    EXPECT_TRUE(u.at("welcomeBonusCredited").get<bool>());
    ExpectBalanced();
}

TEST_P(ServerApi, ImpressionsCreditTheVault) {
    const std::string user = api->CreateUser("player-1");
    for (int i = 1; i <= 3; ++i) {
        const Reply r = api->Post("/reward/v1/impression", "{}", user);
        ASSERT_EQ(r.status, 200);
        // The answer carries the vault's balance after the credit and not the size of the credit:
        // at 50 a time the three calls read 50, 100 and 150.
        EXPECT_EQ(r.json, Json::parse(R"({"amount":)" + std::to_string(50 * i) +
                                      R"(,"currency":"vouchers"})"));
    }
    // An array is valid JSON but not the object a body must be. The balance of 150 below shows
    // that no fourth credit was given.
    EXPECT_EQ(api->Post("/reward/v1/impression", "[]", user).status, 400);
    EXPECT_EQ(Vault(user), 150);
    EXPECT_EQ(Wallet(user), 0);
    ExpectBalanced();
}

TEST_P(ServerApi, TransfersMoveUnitsAndRefuseBadAmounts) {
    const std::string user = api->CreateUser("player-1");
    api->Post("/reward/v1/welcome-bonus", "{}", user);
    const Reply ok = api->Post(kTransfer, TransferBody(400), user);
    ASSERT_EQ(ok.status, 200) << ok.text;
    // Both balances come back in one answer: the bonus of 1000 less 400 leaves 600 in the vault,
    // and the wallet goes from 0 to 400.
    EXPECT_EQ(ok.json, Json::parse(R"({"vaultBalance":{"amount":600,"currency":"vouchers"},)"
                                   R"("walletBalance":{"amount":400,"currency":"vouchers"}})"));
    struct Case {
        std::string body;
        int status;
    };
    // 601 is one more than the vault holds, a valid request in conflict with the balance, hence
    // 409. The 2000000000 is above the limit of 1000000000 for one amount, so it is a 400 although
    // the vault could not cover it either. The remaining rows are wrong in type, currency, reason
    // or syntax.
    const Case cases[] = {
        {TransferBody(601), 409},
        {TransferBody(0), 400},
        {TransferBody(-5), 400},
        {TransferBody(2000000000), 400},
        {R"({"reason":"transfer","value":{"amount":1.5,"currency":"vouchers"}})", 400},
        {R"({"reason":"transfer","value":{"amount":"10","currency":"vouchers"}})", 400},
        {R"({"reason":"transfer","value":{"amount":10,"currency":"coins"}})", 400},
        {R"({"reason":"transfer","value":{"amount":10}})", 400},
        {R"({"reason":"gift","value":{"amount":10,"currency":"vouchers"}})", 400},
        {R"({"reason":"transfer"})", 400},
        {R"({"reason":"transfer","value":[10]})", 400},
        {"{\"reason\":", 400},
        {"", 400},
    };
    for (const auto& c : cases) {
        const Reply r = api->Post(kTransfer, c.body, user);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.json.value("code", 0), c.status) << c.body;
    }
    // Both sides are read again because a refused transfer must not have taken units from one
    // balance or added them to the other.
    EXPECT_EQ(Vault(user), 600);
    EXPECT_EQ(Wallet(user), 400);
    // A whole number written with a fraction of zero is a whole number.
    EXPECT_EQ(
        api->Post(kTransfer,
                  R"({"reason":"transfer","value":{"amount":600.0,"currency":"vouchers"}})", user)
            .status,
        200);
    EXPECT_EQ(Vault(user), 0);
    EXPECT_EQ(Wallet(user), 1000);
    ExpectBalanced();
}

TEST_P(ServerApi, PlaytimeIsPaidOnceAndOnlyWhatWasSeen) {
    const std::string user = api->CreateUser("player-1");
    const std::string pending =
        "/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true";
    const std::string ack = "/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime";
    // With nothing booked the answer is still a complete record with amount 0, not an error, so a
    // client can poll without a special case.
    const Reply none = api->Get(pending, user);
    ASSERT_EQ(none.status, 200);
    EXPECT_EQ(none.json.at("type"), "adjoePlaytime");
    EXPECT_EQ(none.json.at("value").at("amount"), 0);

    api->Admin("POST", "/admin/v1/users/" + user + "/playtime",
               R"({"amount":300,"start":"2026-12-01T10:00:00Z","end":"2026-12-01T11:00:00Z"})");
    api->Admin("POST", "/admin/v1/users/" + user + "/playtime",
               R"({"amount":200,"start":"2026-12-01T12:00:00Z","end":"2026-12-01T13:00:00Z"})");
    // Open bookings are merged into one answer: 300 and 200 make 500, and the range runs from the
    // first start at 10:00 to the last end at 13:00.
    const Reply seen = api->Get(pending, user);
    EXPECT_EQ(seen.json.at("value").at("amount"), 500);
    EXPECT_EQ(seen.json.at("timeRange").at("start"), "2026-12-01T10:00:00Z");
    EXPECT_EQ(seen.json.at("timeRange").at("end"), "2026-12-01T13:00:00Z");
    // Booked after the look: paid with the next one.
    api->Admin("POST", "/admin/v1/users/" + user + "/playtime", R"({"amount":100})");
    // The late 100 is already booked, yet just the 500 shown by the last read is credited. A
    // second acknowledgement finds nothing left to pay, so a client that repeats the call after a
    // lost answer is not paid twice.
    EXPECT_EQ(api->Get(ack, user).json.at("credited"), 500);
    EXPECT_EQ(api->Get(ack, user).json.at("credited"), 0);
    EXPECT_EQ(Vault(user), 500);
    // This read picks up the 100 left over and marks it as seen, which the acknowledgement after
    // it needs.
    EXPECT_EQ(api->Get(pending, user).json.at("value").at("amount"), 100);
    EXPECT_EQ(api->Get(ack, user).json.at("credited"), 100);
    EXPECT_EQ(api->Get(ack, user).json.at("credited"), 0);
    EXPECT_EQ(Vault(user), 600);

    // The calls run while the array is being filled, in the order written. They cover a negative
    // amount, a fraction and a missing amount.
    const Reply bad[] = {
        api->Admin("POST", "/admin/v1/users/" + user + "/playtime", R"({"amount":-1})"),
        api->Admin("POST", "/admin/v1/users/" + user + "/playtime", R"({"amount":2.5})"),
        api->Admin("POST", "/admin/v1/users/" + user + "/playtime", R"({})"),
    };
    for (const auto& r : bad) {
        EXPECT_EQ(r.status, 400) << r.text;
    }
    EXPECT_EQ(api->Admin("POST", "/admin/v1/users/nobody/playtime", R"({"amount":5})").status, 404);
    // Zero here shows that neither the refused bookings nor the one for an unknown user left
    // anything waiting.
    EXPECT_EQ(api->Get(pending, user).json.at("value").at("amount"), 0);
    ExpectBalanced();
}

TEST_P(ServerApi, PayoutOptionsListPaypalFirstAndTheDynamicProviderSecond) {
    const std::string user = api->CreateUser("player-1");
    const Reply r = api->Get("/payout/v1/options", user);
    ASSERT_EQ(r.status, 200);
    ASSERT_TRUE(r.json.is_array());
    ASSERT_EQ(r.json.size(), 2u);
    const Json& paypal = r.json[0];
    EXPECT_EQ(paypal.at("name"), "PayPal");
    // Collecting units and price as pairs lets one comparison check values, count and order
    // together. Each option costs 10000 units per dollar, from 10000 for 1 to 100000 for 10.
    std::vector<std::pair<long long, double>> options;
    for (const auto& o : paypal.at("options")) {
        options.emplace_back(o.at("units").get<long long>(),
                             o.at("payout").at("amount").get<double>());
        EXPECT_EQ(o.at("payout").at("currency"), "USD");
        EXPECT_EQ(o.at("id").at("type"), "paypal");
    }
    const std::vector<std::pair<long long, double>> expected = {
        {10000, 1}, {20000, 2}, {50000, 5}, {100000, 10}};
    EXPECT_EQ(options, expected);
    EXPECT_NE(r.json[1].at("name").get<std::string>().find("PayPal"), std::string::npos);
    EXPECT_EQ(r.json[1].at("options")[0].at("id").at("type"), "paypaldynamic");
    // Image addresses point back at the server, which serves them.
    const std::string image = paypal.at("options")[0].at("imagePath");
    // rfind with position 0 can match only at the start, so a result of 0 means the address begins
    // with the server's URL.
    ASSERT_EQ(image.rfind(fx->server->url(), 0), 0u) << image;
    // The caller takes a path, so the server's URL is cut off the front. The empty user shows that
    // images are served without a player's id.
    const Reply png = api->Get(image.substr(fx->server->url().size()), "");
    EXPECT_EQ(png.status, 200);
    // A PNG file starts with the byte 0x89, and the three letters follow from index 1.
    EXPECT_EQ(png.text.substr(1, 3), "PNG");
}

TEST_P(ServerApi, PaypalLoginPagesEndOnTheFinishingAddress) {
    const std::string user = api->CreateUser("player-1");
    const Reply auth = api->Get("/payout/v1/paypal/auth", user);
    ASSERT_EQ(auth.status, 302);
    // The redirect target is relative to the server and carries the login session as its one query
    // value, so the text after the first "=" is the session id.
    ASSERT_EQ(auth.location.rfind("/payout/v1/paypal/login?session=", 0), 0u) << auth.location;
    const std::string session = auth.location.substr(auth.location.find('=') + 1);
    // The web view gets the page; the game's own request reads JSON there.
    const Reply page = api->Raw("GET", auth.location, "", {{"Accept", "text/html"}});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.text.find("/payout/v1/paypal/login/approve"), std::string::npos);
    EXPECT_NE(page.text.find("/payout/v1/paypal/login/decline"), std::string::npos);
    EXPECT_TRUE(
        api->Raw("GET", auth.location, "", {{"Accept", "application/json"}}).json.is_object());

    const httplib::Headers form = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // Declining uses up the session. The approval sent with the same id afterwards must end as
    // failed too, and so must one with an id the server never issued; otherwise a finished login
    // could be turned around later.
    const Reply declined =
        api->Raw("POST", "/payout/v1/paypal/login/decline", "session=" + session, form);
    EXPECT_EQ(declined.location, "/payout/v1/paypal/finished?status=failed");
    // A session serves once.
    EXPECT_EQ(
        api->Raw("POST", "/payout/v1/paypal/login/approve", "session=" + session, form).location,
        "/payout/v1/paypal/finished?status=failed");
    EXPECT_EQ(api->Raw("POST", "/payout/v1/paypal/login/approve", "session=forged", form).location,
              "/payout/v1/paypal/finished?status=failed");
    EXPECT_FALSE(
        api->Admin("GET", "/admin/v1/users/" + user).json.at("paypalAuthorized").get<bool>());

    // Runs a login through to approval with a new session, as the earlier one is spent. The
    // approval is then stored with the user, which the admin record shows.
    api->ApprovePaypal(user);
    EXPECT_TRUE(
        api->Admin("GET", "/admin/v1/users/" + user).json.at("paypalAuthorized").get<bool>());
    // Remembered: the next login goes straight to success.
    EXPECT_EQ(api->Get("/payout/v1/paypal/auth", user).location,
              "/payout/v1/paypal/finished?status=success");
    const Reply finished =
        api->Raw("GET", "/payout/v1/paypal/finished?status=success", "", {{"Accept", "text/html"}});
    EXPECT_EQ(finished.status, 200);
    EXPECT_NE(finished.text.find("PayPal connected"), std::string::npos);
}

TEST_P(ServerApi, PayoutsAreBookedOffTheWalletAndSettledByTheOperator) {
    // 35000 units cover option 102 at 20000 and option 101 at 10000, with 5000 to spare. The
    // amounts below depend on this choice.
    const std::string user = UserWithWallet("player-1", 35000);
    const std::string option = R"({"option":{"type":"paypal","id":102}})";
    EXPECT_EQ(api->Post("/payout/v1/request", option, user).status, 403);  // no PayPal login yet
    api->ApprovePaypal(user);

    const Reply first = api->Post("/payout/v1/request", option, user);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.json.at("status"), "pending");
    // Units leave the wallet as soon as the payout is requested, while it is still pending: 35000
    // less 20000 is 15000. That is why the same request again is a 409 and cannot spend the units
    // twice.
    EXPECT_EQ(Wallet(user), 15000);
    EXPECT_EQ(api->Post("/payout/v1/request", option, user).status, 409);
    EXPECT_EQ(Wallet(user), 15000);
    const Reply second =
        api->Post("/payout/v1/request", R"({"option":{"type":"paypal","id":101}})", user);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(Wallet(user), 5000);

    struct Case {
        std::string path;
        std::string body;
        int status;
    };
    // An unknown id is a 404, while a type sent to the wrong endpoint or a missing field is a 400.
    // The dynamic amount of 0.5 would cost 5000 units, just what the wallet holds, so its refusal
    // is about the amount and not the balance.
    const Case bad[] = {
        {"/payout/v1/request", R"({"option":{"type":"paypal","id":999}})", 404},
        {"/payout/v1/request", R"({"option":{"type":"paypaldynamic","id":201}})", 400},
        {"/payout/v1/request", R"({"option":{"id":101}})", 400},
        {"/payout/v1/request", R"({"option":"paypal"})", 400},
        {"/payout/v1/request/dynamic", R"({"option":{"type":"paypal","id":101},"amount":1})", 400},
        {"/payout/v1/request/dynamic",
         R"({"option":{"type":"paypaldynamic","id":201},"amount":0.5})", 400},
        {"/payout/v1/request/dynamic",
         R"({"option":{"type":"paypaldynamic","id":201},"amount":-1})", 400},
        {"/payout/v1/request/dynamic", R"({"option":{"type":"paypaldynamic","id":201}})", 400},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(api->Post(c.path, c.body, user).status, c.status) << c.body;
    }
    EXPECT_EQ(Wallet(user), 5000);

    const Reply list = api->Get("/payout/v1/payouts", user);
    // The list is in order of request, so index 0 is the 20000 unit payout and index 1 the 10000
    // unit one. The status checks further down rely on this.
    ASSERT_EQ(list.json.size(), 2u);
    EXPECT_EQ(list.json[0].at("id"), first.json.at("id"));
    EXPECT_EQ(list.json[0].at("optionId"), 102);
    EXPECT_EQ(list.json[0].at("categoryId"), 1);
    EXPECT_EQ(list.json[0].at("status"), "pending");

    const std::string settle =
        "/admin/v1/payouts/" + first.json.at("id").get<std::string>() + "/status";
    const std::string settle2 =
        "/admin/v1/payouts/" + second.json.at("id").get<std::string>() + "/status";
    // A payout can be settled once. Marking it failed returns 20000 units, 5000 becoming 25000,
    // and a later "paid" is a 409, since it would pay out units already given back.
    EXPECT_EQ(api->Admin("POST", settle, R"({"status":"failed"})").status, 200);
    EXPECT_EQ(Wallet(user), 25000);  // a failed payout returns its units
    EXPECT_EQ(api->Admin("POST", settle, R"({"status":"paid"})").status, 409);
    EXPECT_EQ(api->Admin("POST", settle2, R"({"status":"paid"})").status, 200);
    EXPECT_EQ(api->Admin("POST", settle2, R"({"status":"failed"})").status, 409);
    // An unknown status word is a 400 even though this payout is already settled, so the word is
    // checked before the payout's state.
    EXPECT_EQ(api->Admin("POST", settle2, R"({"status":"lost"})").status, 400);
    EXPECT_EQ(api->Admin("POST", "/admin/v1/payouts/nothing/status", R"({"status":"paid"})").status,
              404);
    EXPECT_EQ(Wallet(user), 25000);

    const Reply statuses = api->Get("/payout/v1/payouts", user);
    EXPECT_EQ(statuses.json[0].at("status"), "failed");
    EXPECT_EQ(statuses.json[1].at("status"), "paid");
    // The failed payout counts neither as paid nor as pending: of the two requests just the 10000
    // units of the second remain in these sums.
    const Json t = api->Totals();
    EXPECT_EQ(t.at("paid"), 10000);
    EXPECT_EQ(t.at("pending"), 0);
    ExpectBalanced();

    // Any amount from the dynamic option: whole cents times its rate.
    const Reply dyn =
        api->Post("/payout/v1/request/dynamic",
                  R"({"option":{"type":"paypaldynamic","id":201},"amount":2.5})", user);
    ASSERT_EQ(dyn.status, 200) << dyn.text;
    EXPECT_EQ(Wallet(user), 0);
    EXPECT_EQ(api->Totals().at("pending"), 25000);
    ExpectBalanced();
}

TEST_P(ServerApi, WalletEntriesListTheWalletsLedger) {
    const std::string user = UserWithWallet("player-1", 12000);
    api->ApprovePaypal(user);
    const Reply payout =
        api->Post("/payout/v1/request", R"({"option":{"type":"paypal","id":101}})", user);
    ASSERT_EQ(payout.status, 200);
    const Reply log = api->Get("/wallet/v1/wallet/entries", user);
    ASSERT_EQ(log.status, 200);
    // Two entries are expected, although the helper also credited playtime, because that credit
    // went to the vault. A transfer shows up here as units arriving, a payout as a negative
    // amount.
    ASSERT_EQ(log.json.size(), 2u) << log.text;
    EXPECT_EQ(log.json[0].at("type"), "transfer");
    EXPECT_EQ(log.json[0].at("value").at("amount"), 12000);
    EXPECT_EQ(log.json[1].at("type"), "payout");
    EXPECT_EQ(log.json[1].at("value"), Json::parse(R"({"amount":-10000,"currency":"vouchers"})"));
    EXPECT_EQ(log.json[1].at("extra").at("optionId"), 101);
    EXPECT_EQ(log.json[1].at("extra").at("categoryId"), 1);
    EXPECT_EQ(log.json[1].at("extra").at("status"), "pending");
    // The value above is in units and this amount in the payout's currency: 10000 units taken for
    // 1 dollar.
    EXPECT_EQ(log.json[1].at("extra").at("amount"), 1.0);
    EXPECT_FALSE(log.json[1].at("created_at").get<std::string>().empty());
}

// Builds a well-formed event in which nothing but the id varies, so whether a line is stored or
// counted as a duplicate is decided by the id alone.
Json EventLine(const std::string& id) {
    return Json{
        {"event_version", "1.0.0"},
        {"event_id", id},
        {"event_type", "monetization"},
        {"event_name", "wallet.refresh.system"},
        {"event_timestamp", 1767000000},
        {"app_version", "1.2.3"},
        {"event_data", Json{{"user_id", "player-1"}, {"session_id", "s"}, {"wallet_amount", 5}}}};
}

TEST_P(ServerApi, EventBatchesAreStoredOncePerEventId) {
    const std::string path = "/live/applications/" + fx->settings.analytics_app_id + "/events";
    const httplib::Headers auth = {{"Authorization", fx->settings.analytics_api_key}};
    // 400 lines stay below the limit of 1000 per batch, so all of them should be stored in one
    // request.
    Json batch = Json{{"events", Json::array()}};
    for (int i = 0; i < 400; ++i) {
        batch["events"].push_back(EventLine("id-" + std::to_string(i)));
    }
    const Reply first = api->Raw("POST", path, batch.dump(), auth);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.json.at("Total"), 400);
    EXPECT_EQ(first.json.at("FailedTotalCount"), 0);
    EXPECT_EQ(first.json.at("Events").size(), 400u);

    // The client re-sends a whole batch after a failure; lines already stored count once.
    Json again = Json{{"events", Json::array({EventLine("id-7"), EventLine("id-new"),
                                              Json{{"event_id", 5}}, "text"})}};
    // The same endpoint also answers under the "/analytics" prefix, and duplicates are recognised
    // across both paths.
    const Reply second = api->Raw("POST", "/analytics" + path, again.dump(), auth);
    ASSERT_EQ(second.status, 200) << second.text;
    EXPECT_EQ(second.json.at("Total"), 4);
    EXPECT_EQ(second.json.at("FailedTotalCount"), 2);
    EXPECT_EQ(second.json.at("Events")[0].at("Result"), "duplicate");
    EXPECT_EQ(second.json.at("Events")[1].at("Result"), "stored");
    const Json t = api->Totals();
    // Stored are 400 plus 1. Received are 400 plus 4, as malformed and repeated lines count there
    // too.
    EXPECT_EQ(t.at("events"), 401);
    EXPECT_EQ(t.at("eventsReceived"), 404);
    EXPECT_EQ(t.at("eventsDuplicate"), 1);

    struct Case {
        std::string path;
        std::string body;
        httplib::Headers headers;
        int status;
    };
    // The analytics key is sent bare: with "Bearer " in front it is refused, and so is the game's
    // own API key. A foreign app id with the right key is a 404, and broken bodies are a 400.
    const Case bad[] = {
        {path, batch.dump(), {}, 401},
        {path, batch.dump(), {{"Authorization", "Bearer " + fx->settings.analytics_api_key}}, 401},
        {path, batch.dump(), {{"Authorization", fx->settings.api_key}}, 401},
        {"/live/applications/other-app/events", batch.dump(), auth, 404},
        {path, "{\"events\":[", auth, 400},
        {path, R"({"events":{}})", auth, 400},
        {path, R"([])", auth, 400},
    };
    for (const auto& c : bad) {
        const Reply r = api->Raw("POST", c.path, c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.substr(0, 20);
        EXPECT_EQ(r.json.value("code", 0), c.status);
    }
    // 1001 lines are one over the limit. The whole batch is refused, and the unchanged 401 below
    // shows that its first 1000 lines were not stored either.
    Json huge = Json{{"events", Json::array()}};
    for (int i = 0; i < 1001; ++i) {
        huge["events"].push_back(EventLine("big-" + std::to_string(i)));
    }
    EXPECT_EQ(api->Raw("POST", path, huge.dump(), auth).status, 413);
    EXPECT_EQ(api->Totals().at("events"), 401);
}

TEST_P(ServerApi, FaultsFollowTheOperatorsRulesPerPrefix) {
    const std::string user = api->CreateUser("player-1");
    // One rule for each kind of fault, on prefixes that do not overlap, so each request below
    // meets a single rule.
    ASSERT_EQ(
        api->Admin("PUT", "/admin/v1/faults",
                   R"({"rules":[{"prefix":"/user/v1/time","errorRate":1,"status":503,"limit":2},)"
                   R"({"prefix":"/wallet/v1/vault","garbageRate":1},)"
                   R"({"prefix":"/wallet/v1/wallet","dropRate":1},)"
                   R"({"prefix":"/payout/v1/options","delayMs":150}]})")
            .status,
        200);
    for (int i = 0; i < 2; ++i) {
        const Reply r = api->Get("/user/v1/time", user);
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.json.at("code"), 503);
    }
    // The limit of 2 was used up by the loop, so the third request gets the real answer while the
    // rule is still listed.
    EXPECT_EQ(api->Get("/user/v1/time", user).status, 200);
    const Reply garbage = api->Get("/wallet/v1/vault/balance", user);
    // Garbage arrives with status 200, so a client cannot rely on the status alone; the body does
    // not parse, which the discarded JSON value shows.
    EXPECT_EQ(garbage.status, 200);
    EXPECT_TRUE(garbage.json.is_discarded());
    EXPECT_EQ(api->Get("/wallet/v1/wallet/balance", user).status, 0);  // no answer at all
    // A steady clock is used because an adjustment of the system clock could make the measured
    // delay too short or too long.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api->Get("/payout/v1/options", user).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // The operator API and the health check are never hit.
    EXPECT_EQ(api->Admin("GET", "/admin/v1/faults").json.at("rules").size(), 4u);
    ASSERT_EQ(api->Admin("DELETE", "/admin/v1/faults").status, 200);
    EXPECT_EQ(api->Get("/wallet/v1/wallet/balance", user).status, 200);

    // The prefix must start with "/", each rate must lie within 0 to 1, and the rates together may
    // not exceed 1: 0.7 and 0.5 make 1.2. A status of 200 is no fault, and the rules must be an
    // array.
    const char* bad[] = {
        R"({"rules":[{"prefix":"nope","errorRate":1}]})",
        R"({"rules":[{"prefix":"/a","errorRate":0.7,"dropRate":0.5}]})",
        R"({"rules":[{"prefix":"/a","errorRate":2}]})",
        R"({"rules":[{"prefix":"/a","status":200}]})",
        R"({"rules":{}})",
    };
    for (const char* body : bad) {
        EXPECT_EQ(api->Admin("PUT", "/admin/v1/faults", body).status, 400) << body;
    }
}

TEST_P(ServerApi, TheOperatorApiTakesOnlyTheAdminToken) {
    const auto& s = fx->settings;
    // The admin token counts only in the "Bearer" form and as a whole: bare or with one character
    // added it is refused. The keys a game client holds open nothing here.
    const httplib::Headers wrong[] = {
        {},
        {{"Authorization", s.admin_token}},
        {{"Authorization", "Bearer " + s.api_key}},
        {{"Authorization", "Bearer " + s.admin_token + "0"}},
        {{"X-Api-Key", s.api_key}, {"X-Client-Token", s.app_token}},
    };
    for (const auto& h : wrong) {
        const Reply r = api->Raw("GET", "/admin/v1/totals", "", h);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.json.value("code", 0), 401);
    }
    EXPECT_EQ(api->Admin("GET", "/admin/v1/totals").status, 200);
    // With the right token an unknown path is a 404, which a caller without it does not get to
    // see.
    EXPECT_EQ(api->Admin("GET", "/admin/v1/nothing").status, 404);
    EXPECT_EQ(api->Admin("GET", "/admin/v1/users/nobody").status, 404);
}

TEST_P(ServerApi, HealthAndAnAccessLogWithoutSecrets) {
    const Reply health = api->Get("/healthz", "");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json.at("store"), GetParam());
    const std::string user = api->CreateUser("player-1");
    const Reply auth = api->Get("/payout/v1/paypal/auth", user);
    api->Post("/reward/v1/impression", "{}", user);
    api->Get("/nowhere", user);
    api->Admin("GET", "/admin/v1/totals");
    // The server is stopped before its log is read, so no request is still being written when the
    // lines are parsed.
    fx->server->Stop();
    const std::string log = fx->AccessLog();
    int lines = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line); ++lines) {
        // Parsing throws on a line that is not complete JSON, so each line has to be a record of
        // its own.
        const Json j = Json::parse(line);
        for (const char* key : {"time", "method", "path", "status", "ms"}) {
            EXPECT_TRUE(j.contains(key)) << line;
        }
    }
    // Six calls were made by this test, including the one to an unknown path, and refused or
    // unknown requests are expected in the log as well.
    EXPECT_GE(lines, 6);
    EXPECT_NE(log.find(R"("path":"/reward/v1/impression")"), std::string::npos);
    EXPECT_NE(log.find(R"("user":"player-1")"), std::string::npos);
    const auto& s = fx->settings;
    // The last entry is the PayPal session id cut from the redirect. It is checked like the fixed
    // keys, because it would let a reader of the log finish that login.
    for (const std::string& secret : {s.api_key, s.app_token, s.admin_token, s.token_secret,
                                      auth.location.substr(auth.location.find('=') + 1)}) {
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
}

TEST_P(ServerApi, StopsCleanlyAndKeepsEverythingAcrossRestarts) {
    const std::string user = api->CreateUser("player-1");
    api->Post("/reward/v1/welcome-bonus", "{}", user);
    api->Post(kTransfer, TransferBody(300), user);
    EXPECT_EQ(fx->server->Stop(), 0);
    fx->Restart();
    // The caller was built with the URL of the process that has ended, so it is rebuilt from the
    // restarted one.
    api = std::make_unique<Caller>(fx->server->url(), fx->settings);
    EXPECT_EQ(Vault(user), 700);
    EXPECT_EQ(Wallet(user), 300);
    // The claim is remembered in the store and not in memory, so a restart does not let the bonus
    // be credited again.
    EXPECT_EQ(api->Post("/reward/v1/welcome-bonus", "{}", user).json.at("code"), 120);
    ExpectBalanced();
}

TEST_P(ServerApi, UnknownPathsAndMethodsGetErrorRecords) {
    const std::string user = api->CreateUser("player-1");
    // Covers an unknown path, a known path with the wrong method, and an uncommon method sent
    // without headers. The exact status is left open within 400 to 499, but the record has to
    // repeat it.
    const Reply cases[] = {
        api->Get("/user/v1/nothing", user),
        api->Post("/user/v1/time", "{}", user),
        api->Raw("PATCH", "/user/v1/time", "{}", {}),
    };
    for (const auto& r : cases) {
        EXPECT_GE(r.status, 400);
        EXPECT_LT(r.status, 500);
        EXPECT_EQ(r.json.value("code", 0), r.status) << r.text;
    }
    // Bodies over the server's limit never reach a handler.
    const Reply huge =
        api->Post("/user/v1/profile/edit?view=none", std::string(5 * 1024 * 1024, ' '), user);
    EXPECT_EQ(huge.status, 413);
}

// The store name becomes the suffix of each test's name. googletest allows only letters, digits
// and underscores there, so a name added to this list has to keep to them.
INSTANTIATE_TEST_SUITE_P(Stores, ServerApi, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(ServerStartup, ServesHttpsWithTheGivenCertificate) {
    // Declared first, so it is destroyed last: the server has ended by the time its certificate,
    // database and log are removed.
    TempDir dir;
    const auto cert = dir.path() / "cert.pem";
    const auto key = dir.path() / "key.pem";
    // Needs the openssl tool on the machine. "-nodes" leaves the key without a passphrase, so the
    // server can load it unattended, and the subject names the address that the client connects
    // to.
    const std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
        key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const TestSettings settings = TestSettings::Fresh();
    settings.Write(dir.path() / "settings.json");
    ServerProcess server(dir.path() / "settings.json", (dir.path() / "db").string(),
                         dir.path() / "log",
                         {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ASSERT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u) << server.url();
    // The port is the text after the last colon of the URL, as the one after "https" comes
    // earlier.
    httplib::SSLClient client("127.0.0.1",
                              std::stoi(server.url().substr(server.url().rfind(':') + 1)));
    // A self-signed certificate is its own issuer, so giving it as the CA lets verification stay
    // switched on. The request then succeeds only if the server presents this very certificate.
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    const auto r = client.Get("/healthz");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
}

TEST(ServerStartup, DefaultsToSqliteUnderItsOwnFolder) {
    TempDir dir;
    const TestSettings settings = TestSettings::Fresh();
    settings.Write(dir.path() / "settings.json");
    {
        // No database is named, so the server has to choose one. The inner block ends the process
        // before the file is looked for below.
        ServerProcess server(dir.path() / "settings.json", "", dir.path() / "log", {}, dir.path());
        Caller api(server.url(), settings);
        EXPECT_EQ(api.Get("/healthz", "").json.at("store"), "sqlite");
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / ".prizewheel/server/prizewheel.db"));
}

TEST(ServerStartup, RefusesSettingsWithoutItsSecrets) {
    TempDir dir;
    Json j = Json::parse(
        R"({"apiKey":"a","appToken":"b","analyticsApiKey":"c","analyticsAppId":"d",)"
        R"("packageName":"e","backendHost":"http://127.0.0.1:1","analyticsHost":"http://127.0.0.1:1"})");
    // The stream is a temporary that closes at the end of the statement, so the settings are fully
    // on disk before the server reads them.
    std::ofstream(dir.path() / "settings.json") << j.dump();
    // The settings hold everything but the token secret, and the start has to fail rather than run
    // without it. The error output is read afterwards, from a file named after the log, to make
    // sure it names the missing key.
    EXPECT_THROW(ServerProcess(dir.path() / "settings.json", (dir.path() / "db").string(),
                               dir.path() / "log"),
                 std::runtime_error);
    std::ifstream in(dir.path() / "log.stderr");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(err.find("serverTokenSecret"), std::string::npos) << err;
}

}  // namespace
}  // namespace pw::server::testing
