/*
 * Runs the client against a local scripted server and checks both what it sends and what it makes
 * of the answers. The fixture points the build settings at the server, then creates a client with
 * fixed ids and keys. Tests script an answer per path, drive a call to its end with Wait, and
 * compare the result with the recorded requests. Covered are the header sets, balances and
 * transfers, the welcome bonus, server time retries and pending rewards.
 */
#include "online/online_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/build_settings.h"
#include "core/core_fixture.h"
#include "testing/test_web_server.h"

namespace pw::Online {
namespace {

using pw::testing::ScriptedAnswer;

// The client against a scripted loopback server that records every request as it came.
class OnlineSdkTest : public pw::testing::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        BuildSettings settings;
        settings.backendHost = server_.base();
        // Must come before the client is made, because its constructor reads the backend host
        // once.
        BuildSettings::SetCurrent(settings);
        // The dotted version lets the tests tell the plain form from the dotless "1203".
        keys_ = ApiKeys{"8c2f1c2e-6a55-4d2b-9a8e-2c7e1f0b3d4a", std::string(64, 'a'),
                        "com.example.headless", "1.20.3"};
        sdk_ = std::make_unique<OnlineSdk>("user-7", "ad-9", keys_);
    }
    void TearDown() override {
        // The client goes first, while what the base fixture set up is still there.
        sdk_.reset();
        CoreFixture::TearDown();
    }
    template <class T>
    T Wait(Task<T> task) {
        // Keeps the host running until the task completes, up to a limit of 3600. EXPECT is used
        // because the ASSERT macros cannot stand in a function that returns a value.
        EXPECT_TRUE(host().RunUntil([&] { return task.IsCompleted(); }, 3600));
        return task.Result();
    }
    // The headers of a request as they came on the wire, without the transport's own.
    static pw::testing::HeaderList GameHeaders(const pw::testing::RecordedRequest& r) {
        pw::testing::HeaderList headers;
        for (const auto& h : r.headers) {
            // Order and repeated names are kept, so a comparison with the result also checks the
            // order on the wire.
            if (h.first != "Host" && h.first != "Content-Length") {
                headers.push_back(h);
            }
        }
        return headers;
    }

    pw::testing::TestWebServer server_;
    ApiKeys keys_;
    std::unique_ptr<OnlineSdk> sdk_;
};

// One call goes through the wallet session and one through the user session, which shows that both
// carry the same set.
TEST_F(OnlineSdkTest, EveryServiceCallCarriesTheSeventeenHeadersInOrder) {
    server_.Answer("/wallet/v1/vault/balance", ScriptedAnswer(200, R"({"amount":5})"));
    server_.Answer("/user/v1/time", ScriptedAnswer(200, R"({"time":"2026-12-23T10:00:00Z"})"));
    EXPECT_TRUE(Wait(sdk_->RefreshVault()));
    EXPECT_TRUE(Wait(sdk_->GetServerTime()).has_value());
    // The list is compared as a whole, so a missing, extra or moved header fails the test.
    const pw::testing::HeaderList expected = {
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"Version", "1.20.3"},
        {"X-Client-Id", "com.example.headless"},
        {"X-Client-Token", keys_.appToken},
        {"X-User-Id", "user-7"},
        {"X-Locale", "en"},
        {"X-Client-Version", "1.20.3"},
        {"X-Api-Key", keys_.prodKey},
        {"X-Pathlyne-Uuid", "user-7"},
        {"X-Pathlyne-ClientId", "com.example.headless"},
        {"X-Advertiser-Id", "ad-9"},
        {"X-App-Id", "com.example.headless"},
        {"X-App-Token", keys_.appToken},
        {"X-App-Version", "1203"},
        {"X-Bundle-Version", "1203"},
        {"X-User-Uuid", "user-7"},
    };
    const auto requests = server_.Requests();
    // ASSERT stops the test here if the count is off, so the indexing below stays in range.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/wallet/v1/vault/balance");
    EXPECT_EQ(requests[1].target, "/user/v1/time");
    for (const auto& r : requests) {
        EXPECT_EQ(GameHeaders(r), expected) << r.target;
    }
}

TEST_F(OnlineSdkTest, TheAuthHeaderSetCarriesNoKeyAndNoToken) {
    const auto headers = OnlineSdk::AuthHeaders("cand-1", "com.example.headless", "2.0.1", "dev");
    // Copied into a vector of pairs so that the comparison covers order as well as content.
    std::vector<std::pair<std::string, std::string>> entries(headers->begin(), headers->end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                           {"Content-Type", "application/json"},
                           {"Accept", "application/json"},
                           {"X-User-Uuid", "cand-1"},
                           {"X-App-Id", "com.example.headless"},
                           {"X-App-Version", "201"},
                           {"X-Locale", "en"},
                           {"X-Device-Id", "dev"},
                       }));
}

TEST_F(OnlineSdkTest, BalancesStartUnknownAndAVaultWithoutBodyIsZeroCoins) {
    EXPECT_EQ(sdk_->WalletAmount(), -1);
    EXPECT_EQ(sdk_->VaultAmount(), -1);
    // No vault answer has come yet, so the currency name is empty and the transfer ends before a
    // request is made.
    EXPECT_FALSE(Wait(sdk_->TransferVaultCurrency(5)));
    EXPECT_EQ(server_.RequestCount(), 0u) << "no transfer before the vault's currency is known";

    int vaultChanges = 0;
    struct Counter : Component {
        int* n = nullptr;
        void On() { ++*n; }
    };
    // Delegates are registered with a component and its method, so the counter has to be an object
    // in the loop.
    Counter& counter = loop().CreateObject("Counter").AddComponent<Counter>();
    counter.n = &vaultChanges;
    sdk_->OnVaultBalanceChanged.Register(&counter, &Counter::On);
    // The first refresh gets an empty body, the second a balance in another currency, which must
    // replace "coins".
    server_.Script(
        "/wallet/v1/vault/balance",
        {ScriptedAnswer(200, ""), ScriptedAnswer(200, R"({"amount":9,"currency":"gems"})")});
    EXPECT_TRUE(Wait(sdk_->RefreshVault()));
    EXPECT_EQ(sdk_->currencyName(), "coins");
    EXPECT_EQ(sdk_->VaultAmount(), 0);
    EXPECT_EQ(vaultChanges, 2) << "the empty answer, then the zero balance";
    EXPECT_TRUE(Wait(sdk_->RefreshVault()));
    EXPECT_EQ(sdk_->currencyName(), "gems");
    EXPECT_EQ(sdk_->VaultAmount(), 9);
    // Ends the counting before the transfer below, which changes the vault again. The counter also
    // points at a local of this test.
    sdk_->OnVaultBalanceChanged.Unregister(&counter, &Counter::On);

    // The vault drops from 9 to 4, and the wallet goes from unknown to 5. Both values come from
    // this answer; the client does not work them out.
    server_.Answer("/wallet/v1/vault/transfer",
                   ScriptedAnswer(200, R"({"vaultBalance":{"amount":4,"currency":"gems"},
                                           "walletBalance":{"amount":5,"currency":"gems"}})"));
    EXPECT_TRUE(Wait(sdk_->TransferVaultCurrency(5)));
    // Compared as text, so the order of the fields is fixed too, and the currency must be the
    // "gems" of the last refresh.
    EXPECT_EQ(server_.Requests().back().body,
              R"({"reason":"transfer","value":{"amount":5,"currency":"gems"}})");
    EXPECT_EQ(sdk_->VaultAmount(), 4);
    EXPECT_EQ(sdk_->WalletAmount(), 5);
}

TEST_F(OnlineSdkTest, TheWelcomeBonusTakenBeforeCountsAsTaken) {
    struct Case {
        ScriptedAnswer answer;
        bool taken;
    };
    // Codes 120 and 121 come with the same status 409, so the code in the body decides. The last
    // case is an error without a body.
    for (const Case& c : {Case{ScriptedAnswer(200, "{}"), true},
                          Case{ScriptedAnswer(409, R"({"err":"already","code":120})"), true},
                          Case{ScriptedAnswer(409, R"({"err":"other","code":121})"), false},
                          Case{ScriptedAnswer(400, ""), false}}) {
        server_.Answer("/reward/v1/welcome-bonus", c.answer);
        EXPECT_EQ(Wait(sdk_->ConsumeWelcomeBonus()), c.taken) << c.answer.body;
    }
}

TEST_F(OnlineSdkTest, AForbiddenTimeEndsTheRetriesAndANotFoundRetries) {
    server_.Answer("/user/v1/time", ScriptedAnswer(403, ""));
    // With retries this would not end at one request, so the count below shows that the 403
    // stopped the loop.
    EXPECT_FALSE(Wait(sdk_->GetServerTime()).has_value());
    EXPECT_EQ(server_.RequestCount(), 1u);

    // Clears the recorded 403 request so that the count of 3 covers the second part alone.
    server_.ClearRequests();
    server_.Script("/user/v1/time",
                   {ScriptedAnswer(404, ""), ScriptedAnswer(404, ""),
                    ScriptedAnswer(200, R"({"time":"2026-12-23T10:00:00+02:00"})")});
    const double start = host().now();
    const auto time = Wait(sdk_->GetServerTime());
    ASSERT_TRUE(time.has_value());
    // 10:00 at offset +02:00 is 08:00 in UTC.
    EXPECT_EQ(*time, *DateTime::FromParts(2026, 12, 23, 8, 0, 0));
    EXPECT_EQ(server_.RequestCount(), 3u);
    // The first try has no delay, the second waits 1 and the third 3, so at least 4 pass. The
    // upper bound of 5 leaves no room for a further wait of 7.
    EXPECT_GE(host().now() - start, 1.0 + 3.0);
    EXPECT_LT(host().now() - start, 1.0 + 3.0 + 1.0);
}

TEST_F(OnlineSdkTest, PendingRewardsOfAnotherKindAreRefused) {
    // The answer is scripted for the path alone, while the client's request also carries a query,
    // checked at the end.
    server_.Answer("/wallet/v1/aggregate/last-seen/adjoePlaytime",
                   ScriptedAnswer(200, R"({"type":"other","value":{"amount":3}})"));
    // The answer is a success with a payload, so the type alone causes the refusal.
    EXPECT_FALSE(Wait(sdk_->GetPendingAdjoeClientRewards()).has_value());
    server_.Answer("/wallet/v1/aggregate/last-seen/adjoePlaytime",
                   ScriptedAnswer(200, R"({"type":"adjoePlaytime","value":{"amount":3.5}})"));
    const auto entry = Wait(sdk_->GetPendingAdjoeClientRewards());
    ASSERT_TRUE(entry.has_value());
    // The fraction must survive, so the amount may not be cut to a whole number.
    EXPECT_FLOAT_EQ(entry->value.amount, 3.5f);
    EXPECT_EQ(server_.Requests().back().target,
              "/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true");
}

}  // namespace
}  // namespace pw::Online
