/*
 * Runs the online manager against a real backend process on the headless host and checks its
 * start-up, pauses, uploads, transfers and retries. A test usually starts the services through the
 * fixture, then lets the host run until a state bit or a callback appears. Nothing the manager
 * awaits moves on between those runs, which lets tests check what holds right after a call.
 * Results are often read twice, from the client and from the backend through a direct request.
 */
#include "online/online_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/timer_utility.h"
#include "online/online_fixture.h"

namespace pw {
namespace {

using testing::OnlineFixture;

class OnlineManagerTest : public OnlineFixture {};

TEST_F(OnlineManagerTest, StartUpReachesInitialisedWithEveryFlagAndTheServerProfile) {
    StartOnline();
    ASSERT_TRUE(RunUntilInitialized());
    EXPECT_TRUE(online().IsLoggedIn());
    EXPECT_TRUE(online().IsCurrentTimeValid());
    EXPECT_TRUE(online().HasState(OnlineState::ValidProfile));
    EXPECT_TRUE(online().HasState(OnlineState::PaymentInitialized));
    EXPECT_FALSE(online().IsUserBanned());
    EXPECT_FALSE(online().IsFirebaseInitialized()) << "nothing starts push messaging";
    EXPECT_TRUE(SaveManager::exists());
    // The user event is sent at the end of loading the profile, so a count of one shows that the
    // profile arrived once.
    EXPECT_EQ(identity_->userEvents, 1);
    EXPECT_EQ(online().WalletAmount(), 0);
    EXPECT_EQ(online().VaultAmount(), 0);
    EXPECT_EQ(online().OnlineSdkRawObject()->currencyName(), "vouchers");
    EXPECT_EQ(online().userId(), "player-1");
    // The game's clock follows the server's, not the device's.
    const auto server =
        DateTime::ParseIso8601(CallJson("GET", "/user/v1/time").value("time", std::string()));
    ASSERT_TRUE(server);
    // The tolerance leaves room for the time between the two readings, in either direction.
    EXPECT_LT(std::abs((TimerUtility::CurrentTime() - *server).TotalSeconds()), 30.0);
}

// Holds back the network and the advertising id together, then releases them one by one, so each
// is shown to block the login by itself.
TEST_F(OnlineManagerTest, WaitsForTheNetworkAndTheIdsBeforeAnyRequest) {
    host().SetNetworkReachable(false);
    identity_->adIdRetrieved = false;
    StartOnline();
    host().RunFor(30);
    EXPECT_FALSE(online().IsLoggedIn());
    host().SetNetworkReachable(true);
    host().RunFor(30);
    EXPECT_FALSE(online().IsLoggedIn()) << "the advertising id is still being fetched";
    identity_->adIdRetrieved = true;
    ASSERT_TRUE(RunUntilInitialized());
}

TEST_F(OnlineManagerTest, ABannedUserIsNeverInitialised) {
    StartOnline("banned-1");
    // The user has to exist before it can be banned, so this follows StartOnline, and it comes
    // before the test runs the host.
    ASSERT_TRUE(server_->Admin("POST", "/users/banned-1/ban")["banned"].get<bool>());
    host().RunUntil([this] { return online().IsUserBanned(); }, 60);
    EXPECT_TRUE(online().IsUserBanned());
    // A long run shows that the state is final and not just slow to change.
    host().RunFor(600);
    // LoggedIn is set as soon as the client is made, before the time request that reveals the ban.
    EXPECT_TRUE(online().IsLoggedIn());
    EXPECT_FALSE(online().IsCurrentTimeValid());
    EXPECT_FALSE(online().isInitialized());
    EXPECT_FALSE(SaveManager::exists());
}

TEST_F(OnlineManagerTest, PauseMakesTheTimeInvalidUntilItIsFetchedAgain) {
    StartOnline();
    // Before initialisation a pause changes nothing.
    host().Pause();
    host().Resume();
    ASSERT_TRUE(RunUntilInitialized());
    host().Pause();
    EXPECT_FALSE(online().IsCurrentTimeValid());
    host().Resume();
    // Resuming only starts the request; the bit returns when the answer has been handled in a
    // later frame.
    EXPECT_FALSE(online().IsCurrentTimeValid());
    ASSERT_TRUE(host().RunUntil([this] { return online().IsCurrentTimeValid(); }, 30));

    // Without the backend the time stays invalid: the client keeps retrying.
    server_->Stop();
    host().Pause();
    host().Resume();
    host().RunFor(120);
    EXPECT_FALSE(online().IsCurrentTimeValid());
    EXPECT_TRUE(online().isInitialized()) << "initialisation is never undone";
}

TEST_F(OnlineManagerTest, TwoUploadsInARowSendTheFirstObjectOnce) {
    StartOnline();
    ASSERT_TRUE(RunUntilInitialized());
    SaveObject first = *SaveManager::instance()->saveObject();
    first.countryIso = "DE";
    SaveObject second = first;
    second.countryIso = "FR";
    Task<> a = online().UploadSave(first);
    // No frame runs between the two calls, so the first upload is still open and its task is
    // returned again. The "FR" object is dropped, which is why the profile shows "DE" below.
    Task<> b = online().UploadSave(second);
    EXPECT_TRUE(a.SameAs(b));
    ASSERT_TRUE(host().RunUntil([&] { return a.IsCompleted(); }, 30));
    EXPECT_EQ(CallJson("GET", "/user/v1/profile")["countryIso"], "DE");
    // Once it ended the next upload goes on its own.
    Task<> c = online().UploadSave(second);
    EXPECT_FALSE(c.SameAs(a));
    ASSERT_TRUE(host().RunUntil([&] { return c.IsCompleted(); }, 30));
    EXPECT_EQ(CallJson("GET", "/user/v1/profile")["countryIso"], "FR");
}

TEST_F(OnlineManagerTest, BeforeInitialisationUploadsAndTransfersReportFailureAtOnce) {
    host().SetNetworkReachable(false);
    StartOnline();
    host().RunFrames(3);
    Task<> upload = online().UploadSave(SaveObject::CreateNew());
    EXPECT_TRUE(upload.IsCompleted());
    std::vector<bool> results;
    online().TransferToWallet(
        5, [&](bool ok) { results.push_back(ok); }, VaultTransferType::FromSlots);
    // Checked without running the host in between, so the callback must have been called inside
    // TransferToWallet.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(identity_->transfers.empty());
}

// The vault is empty after the start, so moving 5 vouchers is refused.
TEST_F(OnlineManagerTest, AFailedTransferStillAnnouncesTheVouchersAndIsTracked) {
    StartOnline();
    ASSERT_TRUE(RunUntilInitialized());
    std::vector<std::string> order;
    struct Listener : Component {
        std::vector<std::string>* order = nullptr;
        void On(const CurrencyValue& v) {
            order->push_back("currency " + std::to_string(static_cast<int>(v.value)));
        }
    };
    Listener& listener = loop().CreateObject("Listener").AddComponent<Listener>();
    // Listener and callback write into the same vector, which makes their relative order visible.
    listener.order = &order;
    GlobalCallbacks::CurrencyChangedDlg.Register(&listener, &Listener::On);
    online().TransferToWallet(
        5,
        [&](bool ok) {
            order.push_back(ok ? "ok" : "failed");
            EXPECT_TRUE(identity_->transfers.empty()) << "tracked only after the callback";
        },
        VaultTransferType::FromSlots);
    // The second entry is enough to wait for: the routine tracks the transfer right after the
    // notification, without giving up control in between.
    ASSERT_TRUE(host().RunUntil([&] { return order.size() >= 2; }, 30));
    // The callback list is global while `order` is local, so the listener must be gone before the
    // test ends.
    GlobalCallbacks::CurrencyChangedDlg.Unregister(&listener, &Listener::On);
    EXPECT_EQ(order, (std::vector<std::string>{"failed", "currency 5"}));
    using Transfers = std::vector<std::pair<std::int32_t, VaultTransferType>>;
    EXPECT_EQ(identity_->transfers, (Transfers{{5, VaultTransferType::FromSlots}}));
    EXPECT_EQ(online().VaultAmount(), 0) << "the vault never goes negative";
}

TEST_F(OnlineManagerTest, ATransferMovesVaultVouchersIntoTheWallet) {
    StartOnline();
    ASSERT_TRUE(RunUntilInitialized());
    // A watched ad credits the vault; then part of it moves to the wallet.
    bool credited = false;
    online().PostAdImpression([&](bool ok) { credited = ok; });
    ASSERT_TRUE(host().RunUntil([&] { return credited; }, 30));
    // The credit for one ad is read from the client, so the test does not depend on its size. The
    // whole amount is then moved, which leaves the vault at 0.
    const std::int32_t vault = online().VaultAmount();
    ASSERT_GT(vault, 0);
    bool moved = false;
    online().TransferToWallet(
        vault, [&](bool ok) { moved = ok; }, VaultTransferType::FromAdjoe);
    ASSERT_TRUE(host().RunUntil([&] { return moved; }, 30));
    EXPECT_EQ(online().VaultAmount(), 0);
    EXPECT_EQ(online().WalletAmount(), vault);
    // Asks the backend itself, so a client that only adjusted its own numbers would not pass.
    EXPECT_EQ(CallJson("GET", "/wallet/v1/wallet/balance")["amount"], vault);
}

// One retry scenario: the first `failures` requests under `prefix` fail, and the time from `from`
// to `flag` must match `waited`.
struct RetryCase {
    const char* name;
    const char* prefix;
    int failures;
    OnlineState from;  // the attempts start once this is set
    OnlineState flag;
    double waited;  // the client's own waits between the attempts
};

class RetryTest : public OnlineFixture, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, WaitsOneThreeSevenFifteenSecondsBetweenAttempts) {
    const RetryCase& c = GetParam();
    // An error rate of 1.0 makes each matching request fail until the limit is used up, so the
    // number of failed attempts is exact.
    const nlohmann::json rules = {
        {"rules",
         {{{"prefix", c.prefix}, {"errorRate", 1.0}, {"status", 404}, {"limit", c.failures}}}}};
    // The faults are set before the services start, so the very first attempt already meets them.
    ASSERT_FALSE(server_->Admin("PUT", "/faults", rules).is_null());
    StartOnline();
    // The clock starts at the bit that precedes the tested request, which keeps earlier start-up
    // steps out of the measurement.
    ASSERT_TRUE(host().RunUntil([&] { return online().HasState(c.from); }, 60));
    const double start = host().now();
    ASSERT_TRUE(host().RunUntil([&] { return online().HasState(c.flag); }, 120));
    const double took = host().now() - start;
    // Three failures wait 1 + 3 + 7 = 11 seconds, so the result must lie from 11 up to but not
    // including 13. Four add 15, giving 26 to 28.
    EXPECT_GE(took, c.waited);
    EXPECT_LT(took, c.waited + 2.0);
}

// The profile case counts from ValidServerTime because the profile is requested only after the
// time is known. The last argument names each case after its `name` field.
INSTANTIATE_TEST_SUITE_P(
    UnderFaults, RetryTest,
    ::testing::Values(RetryCase{"ServerTime", "/user/v1/time", 3, OnlineState::LoggedIn,
                                OnlineState::ValidServerTime, 1 + 3 + 7},
                      RetryCase{"Profile", "/user/v1/profile", 4, OnlineState::ValidServerTime,
                                OnlineState::ValidProfile, 1 + 3 + 7 + 15}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pw
