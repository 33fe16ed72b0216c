/*
 * Tests payouts from the option cache up to a complete request with its login. The first part
 * needs no backend: it checks how units are matched to an option, how money is written, how a lost
 * payout is found again and how a form is read from a login page. The flow tests then run against
 * a backend, with a scripted web view in place of the player, and compare the result given to the
 * callback with the backend's payouts, the wallet and the login flag. A routine that ends without
 * calling back is an outcome of its own there, seen as an empty optional.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "economy/csv_loading_manager.h"
#include "host/headless/headless_web_view.h"
#include "online/game_payout_manager.h"
#include "online/online_fixture.h"
#include "online/online_manager.h"
#include "online/paypal_login_behavior.h"

namespace pw {
namespace {

using Online::PayoutOption;
using Online::PayoutProvider;
using Online::PayoutStatus;

// Fills in only the id, units and payout; the other fields keep their defaults. The defaults make
// an option of one US dollar, so a test names just what it depends on.
PayoutOption Option(std::int32_t id, std::int32_t units, float amount = 1,
                    std::string currency = "USD", std::string type = "paypal") {
    PayoutOption o;
    o.id = {std::move(type), id};
    o.units = units;
    o.payout = {amount, std::move(currency)};
    return o;
}

// The payout manager's cache and names need no backend.
class PayoutOptionsTest : public testing::CoreFixture {
  protected:
    // Creates the manager on first use and returns the same one afterwards, so options cached
    // earlier in a test are still there.
    GamePayoutManager& payouts() {
        if (GamePayoutManager::instance() == nullptr) {
            loop().CreateObject("GamePayoutManager").AddComponent<GamePayoutManager>();
        }
        return *GamePayoutManager::instance();
    }
};

struct ClosestCase {
    // The units of the cached options in order; the option at index i gets the id i + 1, so
    // `picked` counts from 1.
    std::vector<std::int32_t> units;
    std::int32_t ref;
    std::optional<std::int32_t> picked;  // the option's id
};

// Distance is the larger number of units divided by the smaller, not their difference. For 4000,
// the options 2000 and 8000 are equally far at a ratio of 2, although they are 2000 and 4000 units
// away; the one listed first wins. A reference of 0 finds nothing, even with options in the cache.
TEST_F(PayoutOptionsTest, ClosestOptionByRatioWithTiesToTheEarlier) {
    const ClosestCase cases[] = {
        {{1000, 5000, 10000}, 4000, 2},  // 1.25 against 4
        {{1000, 5000, 10000}, 2000, 1},  // 2 against 2.5
        {{1000, 5000, 10000}, 0, std::nullopt},
        {{1000, 5000, 10000}, 10000, 3},  // exact
        {{2000, 8000}, 4000, 1},          // 2 and 2: the earlier
        {{8000, 2000}, 4000, 1},
        {{0, 5000}, 5000, 2},  // 0 units is infinitely far
        {{0}, 5000, 1},        // nothing beats 1000: the first
        {{1}, 5000, 1},        // 5000 is not below 1000: the first all the same
        {{}, 5000, std::nullopt},
    };
    for (const ClosestCase& c : cases) {
        std::vector<PayoutOption> options;
        for (std::size_t i = 0; i < c.units.size(); ++i) {
            options.push_back(Option(static_cast<std::int32_t>(i + 1), c.units[i]));
        }
        payouts().UpdateOptions(options);
        // The pointer is used before the next UpdateOptions replaces the cached options.
        const PayoutOption* got = payouts().RetrieveOptionForUnits(c.ref);
        SCOPED_TRACE(::testing::Message()
                     << "ref " << c.ref << ", " << c.units.size() << " options");
        // An ASSERT, because going on with an unexpected option would read `picked` while it is
        // empty.
        ASSERT_EQ(got != nullptr, c.picked.has_value());
        if (got != nullptr) {
            EXPECT_EQ(got->id.id, *c.picked);
        }
    }
}

TEST_F(PayoutOptionsTest, MoneyNamesValuesAndCurrencies) {
    // The dollar is recognised as "USD" in either case and as "Dollar", and its sign goes in
    // front, as the pound's does; the euro sign follows the amount. An unknown currency is
    // appended just as it was written, so an empty one leaves the space at the end.
    const std::pair<PayoutOption, const char*> cases[] = {
        {Option(1, 1, 5, "USD"), "$ 5.00"},    {Option(1, 1, 5, "usd"), "$ 5.00"},
        {Option(1, 1, 5, "Dollar"), "$ 5.00"}, {Option(1, 1, 5, "eur"), "5.00 €"},
        {Option(1, 1, 2.5f, "EUR"), "2.50 €"}, {Option(1, 1, 10, "GBP"), "£ 10.00"},
        {Option(1, 1, 5, "ChF"), "5.00 ChF"},  {Option(1, 1, 0.1f, ""), "0.10 "},
    };
    for (const auto& [option, name] : cases) {
        EXPECT_EQ(GamePayoutManager::GetPayoutNameForOption(option), name)
            << option.payout.currency;
    }
    GamePayoutManager& p = payouts();
    // With nothing cached the lookups answer with none or zero instead of failing.
    EXPECT_EQ(p.GetPayoutNameForUnits(5000), std::nullopt) << "empty cache";
    EXPECT_EQ(p.GetPayoutValueForUnits(5000), 0.0f);
    EXPECT_EQ(p.GetPayoutCurrencyForUnits(5000), std::nullopt);
    EXPECT_EQ(p.GetNewPayoutInUnits(), 0);
    EXPECT_FALSE(p.HaveOptions());
    p.UpdateOptions({Option(7, 10000, 1, "USD"), Option(8, 50000, 5, "eur")});
    // 40000 is 1.25 away from 50000 and 4 away from 10000, so option 8 is taken.
    EXPECT_EQ(p.GetPayoutNameForUnits(40000), "5.00 €");
    // 12000 is 1.2 away from 10000 and about 4.2 away from 50000. The value is the option's own
    // amount and is not scaled to the units asked for.
    EXPECT_EQ(p.GetPayoutValueForUnits(12000), 1.0f);
    // The currency comes back as it was stored, while the name above turns it into a sign.
    EXPECT_EQ(p.GetPayoutCurrencyForUnits(40000), "eur");
    EXPECT_EQ(p.GetPayoutNameForUnits(0), std::nullopt);
    ASSERT_NE(p.GetOptionForId(8), nullptr);
    EXPECT_EQ(p.GetOptionForId(8)->units, 50000);
    EXPECT_EQ(p.GetOptionForId(9), nullptr);
    // The prize cards see the manager through their interface.
    EXPECT_EQ(PayoutService::Current().PayoutNameForUnits(10000), "$ 1.00");
}

TEST_F(PayoutOptionsTest, NewPrizeCardUnitsComeFromTheTiersRange) {
    Config config;
    TierData tier;
    tier.minUnits = 20000;
    tier.maxUnits = 50000;  // both ends included
    config.cardTiers = {tier};
    if (CsvLoadingManager::instance() == nullptr) {
        loop().CreateObject("CsvLoadingManager").AddComponent<CsvLoadingManager>();
    }
    CsvLoadingManager::instance()->UseConfiguration(config, {});
    GamePayoutManager& p = payouts();
    p.UpdateOptions({Option(1, 10000), Option(2, 20000), Option(3, 50000), Option(4, 100000)});
    std::set<std::int32_t> seen;
    // One draw would prove little: over 200 of them both ends of the range have to turn up, and
    // 10000 and 100000 must not.
    for (int i = 0; i < 200; ++i) {
        seen.insert(p.GetNewPayoutInUnits());
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{20000, 50000}));
    // Leaves only options outside 20000 to 50000, which forces the fallback.
    p.UpdateOptions({Option(1, 10000), Option(4, 100000)});
    EXPECT_EQ(p.GetNewPayoutInUnits(), 10000) << "none in range: the first option";
}

// A payout the backend booked for a request whose answer never came: one of the option's that
// the player did not have before, and not one already given to another card.
TEST(NewPayoutTest, IsAnUnknownPayoutOfTheOptionNotYetTaken) {
    const auto payout = [](std::string id, std::int32_t option) {
        PayoutStatus p;
        p.id = std::move(id);
        p.optionId = option;
        return p;
    };
    // Two payouts share option 101, so the known and taken ids decide which of them is found, if
    // either is.
    const std::vector<PayoutStatus> list = {payout("a", 101), payout("b", 102), payout("c", 101)};
    struct Case {
        std::int32_t option;
        std::vector<std::string> known, taken;
        const char* found;  // "" for none
    };
    // For option 101, nothing known gives the first match "a". With "a" known the search moves on
    // to "c", and with "c" already taken as well there is none left. A known "a" does not matter
    // to option 102.
    const Case cases[] = {
        {101, {}, {}, "a"},        {101, {"a"}, {}, "c"}, {101, {"a"}, {"c"}, ""},
        {101, {"a", "c"}, {}, ""}, {102, {"a"}, {}, "b"}, {105, {}, {}, ""},
    };
    for (const Case& c : cases) {
        const PayoutStatus* found = OnlineManager::FindNewPayout(list, c.option, c.known, c.taken);
        EXPECT_EQ(found != nullptr ? found->id : "", c.found) << c.option;
    }
    EXPECT_EQ(OnlineManager::FindNewPayout({}, 101, {}), nullptr);
}

TEST(WebFormTest, FindsTheChosenFormWithItsFieldsResolvedAgainstThePage) {
    // The first form has a relative action and a value that needs decoding; the second has an
    // absolute action on another port and no button, so "decline" can only be told from its
    // action.
    const std::string page =
        "<form method=\"post\" action=\"/p/login/approve\"><input type=\"hidden\" "
        "name=\"session\" value=\"a&amp;b c\"><button>Approve</button></form>"
        "<form method=\"post\" action=\"http://127.0.0.1:9/p/login/decline\"><input "
        "type=\"hidden\" name=\"session\" value=\"x\"></form>";
    const WebForm approve = FindForm(page, "http://127.0.0.1:8080/p/login?session=1", "approve");
    // The path replaces that of the page, query included, while scheme, host and port come from
    // the page.
    EXPECT_EQ(approve.action, "http://127.0.0.1:8080/p/login/approve");
    // The value is decoded from HTML first, "a&amp;b c" to "a&b c", and then encoded for the form:
    // "&" becomes %26 and the space %20.
    EXPECT_EQ(approve.body, "session=a%26b%20c");
    EXPECT_EQ(FindForm(page, "http://127.0.0.1:8080/x", "decline").action,
              "http://127.0.0.1:9/p/login/decline");
    // An empty action is the sign that no form matches, whether the page has other forms or none.
    EXPECT_TRUE(FindForm(page, "http://127.0.0.1:8080/x", "close").action.empty());
    EXPECT_TRUE(FindForm("<h1>done</h1>", "http://127.0.0.1:8080/x", "approve").action.empty());
}

// Payouts against the reference backend, with the PayPal login pages in the headless web view.
class PayoutFlowTest : public testing::OnlineFixture {
  protected:
    // `paypal` is the choice the web view makes on the login page. It returns once the option
    // cache is filled, which Cached relies on.
    void StartPayouts(const std::string& paypal = "approve") {
        WebViewScript script;
        script.choice = paypal;
        host().SetWebViewScript(script);
        StartOnline();
        loop().CreateObject("GamePayoutManager").AddComponent<GamePayoutManager>();
        ASSERT_TRUE(RunUntilInitialized());
        ASSERT_TRUE(
            host().RunUntil([] { return GamePayoutManager::instance()->HaveOptions(); }, 30));
    }
    // Runs a payout of `option`; the result, or none when the routine ended without one.
    std::optional<RequestPayoutResult> Pay(const PayoutOption& option, double seconds = 120) {
        std::optional<RequestPayoutResult> result;
        bool ended = false;
        // Each call gets a host object of its own, so that a routine which never ends can be
        // removed with it.
        auto& runner = loop().CreateObject("PayoutRunner").AddComponent<RoutineHost>();
        runner.StartRoutine(Run(option, result, ended));
        host().RunUntil([&] { return ended; }, seconds);
        EXPECT_TRUE(ended) << "the payout routine never ended";
        // The routine holds references to `result` and `ended`, so its host is destroyed before
        // these go out of scope.
        runner.gameObject().Destroy();
        return result;
    }
    // Adds nothing to Component; it is there to give routines something to run on.
    struct RoutineHost : Component {};
    // The option is taken by value, so the coroutine keeps its own copy across the waits. `ended`
    // is set after the awaited payout finishes, whether or not the callback ran, which is how Pay
    // tells "no answer" from "still running".
    FrameRoutine Run(PayoutOption option, std::optional<RequestPayoutResult>& result, bool& ended) {
        auto pay = online().RequestStaticPayout(
            option, [&result](RequestPayoutResult r) { result = r; }, "");
        co_await pay;
        ended = true;
    }
    const PayoutOption& Cached(std::int32_t id) {
        const PayoutOption* o = GamePayoutManager::instance()->GetOptionForId(id);
        EXPECT_NE(o, nullptr);
        // Gives the function something to refer to when the id is missing; the EXPECT above has
        // already marked the test as failed.
        static PayoutOption none;
        return o != nullptr ? *o : none;
    }
    nlohmann::json Payouts() { return CallJson("GET", "/payout/v1/payouts"); }
    // The login runs as a component on the manager's own object, so finding one there means that a
    // login was not cleaned up.
    bool LoginLeft() {
        return online().gameObject().GetComponent<PaypalLoginBehavior>() != nullptr;
    }
    bool Authorised() { return SaveManager::instance()->saveObject()->isPaypalAuth; }
};

TEST_F(PayoutFlowTest, BeforeInitialisationEveryCallAnswersAtOnce) {
    StartOnline();
    ASSERT_FALSE(online().isInitialized());
    std::optional<RequestPayoutResult> result;
    int nones = 0;
    auto& runner = loop().CreateObject("Runner").AddComponent<RoutineHost>();
    runner.StartRoutine(online().RequestStaticPayout(
        Option(101, 10000), [&](RequestPayoutResult r) { result = r; }, ""));
    // Each callback adds one if it is handed no list, so the total of 3 below also shows that all
    // three were called, and called once.
    runner.StartRoutine(online().RetrievePayoutOptions([&](auto list) { nones += !list; }));
    runner.StartRoutine(online().RetrievePayoutsStatus([&](auto list) { nones += !list; }));
    runner.StartRoutine(online().RetrieveStaticPayoutOptions([&](auto list) { nones += !list; }));
    // A single frame is enough because none of the calls may wait for the backend.
    host().RunFrames(1);
    EXPECT_EQ(result, RequestPayoutResult::OnlineNotInitialized);
    EXPECT_EQ(nones, 3);
}

TEST_F(PayoutFlowTest, FirstPayoutLogsInOnceAndTheSecondSkipsTheLogin) {
    StartPayouts("approve");
    // The wallet is checked before the login, so a player who cannot pay never sees a web view.
    EXPECT_EQ(Pay(Cached(101)), RequestPayoutResult::NotEnoughCurrency) << "empty wallet";
    EXPECT_EQ(host().webViews().viewsCreated, 0);
    // Pays for exactly both options: 30000 less 10000 leaves 20000, and option 102 then takes the
    // rest.
    FundWallet(30000);
    ASSERT_EQ(online().WalletAmount(), 30000);
    EXPECT_EQ(Pay(Cached(101)), RequestPayoutResult::PayoutSuccessfull);
    EXPECT_EQ(host().webViews().viewsCreated, 1);
    const auto& pages = host().webViews().finishedPages;
    // One login finishes two pages: the login form and the page the backend ends on.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("/payout/v1/paypal/login?session="), std::string::npos);
    EXPECT_NE(pages[1].find("/payout/v1/paypal/finished?status=success"), std::string::npos);
    EXPECT_TRUE(Authorised());
    EXPECT_FALSE(LoginLeft());
    EXPECT_EQ(online().WalletAmount(), 20000) << "the payout refreshed the wallet";

    EXPECT_EQ(Pay(Cached(102)), RequestPayoutResult::PayoutSuccessfull);
    EXPECT_EQ(host().webViews().viewsCreated, 1) << "no second login";
    EXPECT_EQ(online().WalletAmount(), 0);
    const nlohmann::json list = Payouts();
    ASSERT_EQ(list.size(), 2u);
    // The backend lists payouts oldest first.
    EXPECT_EQ(list[0]["optionId"], 101);
    EXPECT_EQ(list[1]["optionId"], 102);
    EXPECT_TRUE(server_->Admin("GET", "/totals")["balanced"].get<bool>());
}

TEST_F(PayoutFlowTest, ARestartedGameAsksAgainAndTheBackendFinishesTheLoginAtOnce) {
    StartPayouts("approve");
    FundWallet(20000);
    ASSERT_EQ(Pay(Cached(101)), RequestPayoutResult::PayoutSuccessfull);
    // The flag lives in memory only: a new run starts without it.
    SaveManager::instance()->saveObject()->isPaypalAuth = false;
    // If a login page did come up, this script would decline it and the payout would fail, so
    // success shows that none was offered.
    host().SetWebViewScript({"decline", 1});  // the player never sees a login page to decline
    EXPECT_EQ(Pay(Cached(101)), RequestPayoutResult::PayoutSuccessfull);
    const auto& pages = host().webViews().finishedPages;
    // Two pages come from the first login and one from this one, which goes straight to the
    // finishing page.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[2].find("/finished?status=success"), std::string::npos);
    EXPECT_TRUE(Authorised());
    EXPECT_EQ(Payouts().size(), 2u);
}

struct LoginFailureCase {
    const char* name;
    const char* choice;
    int closeRequests;  // a declined login ends on its finishing page, without a close
};

class PaypalLoginFailureTest : public PayoutFlowTest,
                               public ::testing::WithParamInterface<LoginFailureCase> {};

// Whatever way the login fails, it has to stop before the payout request: the backend books
// nothing, the wallet keeps its 10000 and neither the login component nor the view's object stays
// behind.
TEST_P(PaypalLoginFailureTest, FailsTheLoginAndRequestsNoPayout) {
    StartPayouts(GetParam().choice);
    FundWallet(10000);
    const double start = host().now();
    EXPECT_EQ(Pay(Cached(101)), RequestPayoutResult::PaypalLoginFailed);
    // Measured on the host's clock, not in real time.
    EXPECT_LT(host().now() - start, 10.0) << "ends on the page, no waiting for the player";
    EXPECT_EQ(host().webViews().closeRequests, GetParam().closeRequests);
    EXPECT_FALSE(LoginLeft());
    EXPECT_FALSE(Authorised());
    EXPECT_EQ(Payouts().size(), 0u);
    EXPECT_EQ(online().WalletAmount(), 10000);
    EXPECT_TRUE(loop().Find("WebView") == nullptr) << "the view's object is gone";
}

// The names become the endings of the test names, so a failing case can be told from the report.
INSTANTIATE_TEST_SUITE_P(Choices, PaypalLoginFailureTest,
                         ::testing::Values(LoginFailureCase{"Declined", "decline", 0},
                                           LoginFailureCase{"Closed", "close", 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PayoutFlowTest, NoLoginAddressEndsWithoutAnswer) {
    StartPayouts();
    FundWallet(10000);
    // Makes the request for the login address fail, so there is no page to open.
    const nlohmann::json rules = {
        {"rules", {{{"prefix", "/payout/v1/paypal/auth"}, {"errorRate", 1.0}, {"status", 404}}}}};
    ASSERT_FALSE(server_->Admin("PUT", "/faults", rules).is_null());
    // None means that the routine ended without calling back; Pay itself would fail the test if it
    // had not ended.
    EXPECT_EQ(Pay(Cached(101)), std::nullopt);
    EXPECT_EQ(host().webViews().viewsCreated, 0);
    EXPECT_EQ(Payouts().size(), 0u);
}

TEST_F(PayoutFlowTest, ARejectedPayoutFails) {
    StartPayouts();
    FundWallet(10000);
    // An option the backend does not know: 404.
    EXPECT_EQ(Pay(Option(999, 100)), RequestPayoutResult::RequestPayoutFailed);
    // The option costs 100 units against a wallet of 10000, so the request gets past the wallet
    // check and the login, and fails only at the payout itself.
    EXPECT_TRUE(Authorised()) << "the login itself succeeded";
    EXPECT_EQ(online().WalletAmount(), 10000);
    EXPECT_EQ(Payouts().size(), 0u);
}

TEST_F(PayoutFlowTest, PerformPayoutMapsUnitsToTheClosestOptionOrEndsWithoutProviders) {
    StartPayouts();
    FundWallet(20000);
    GamePayoutManager& payouts = *GamePayoutManager::instance();
    std::vector<RequestPayoutResult> results;
    // 20000 / 17000 is about 1.18 and 17000 / 10000 is 1.7, so the option of 20000 is nearer, and
    // the wallet just covers it.
    payouts.RequestPerformPayout(17000, [&](RequestPayoutResult r) { results.push_back(r); });
    ASSERT_TRUE(host().RunUntil([&] { return !results.empty(); }, 60));
    EXPECT_EQ(results[0], RequestPayoutResult::PayoutSuccessfull);
    ASSERT_EQ(Payouts().size(), 1u);
    EXPECT_EQ(Payouts()[0]["optionId"], 102) << "17000 is closest to 20000";

    const nlohmann::json rules = {
        {"rules", {{{"prefix", "/payout/v1/options"}, {"errorRate", 1.0}, {"status", 404}}}}};
    ASSERT_FALSE(server_->Admin("PUT", "/faults", rules).is_null());
    payouts.RequestPerformPayout(10000, [&](RequestPayoutResult r) { results.push_back(r); });
    // Runs for a fixed time because there is no event to wait for: the point is that the callback
    // stays uncalled, and an answer would have made `results` grow to 2.
    host().RunFor(120);
    EXPECT_EQ(results.size(), 1u) << "no providers: no answer";
    EXPECT_EQ(Payouts().size(), 1u);
}

// Two PayPal providers, the first with a dynamic option.
class StaticOptionsTest : public PayoutFlowTest {
  protected:
    std::string EconomyJson() const override {
        // Provider 1 is not PayPal. Provider 2 is, but its option 12 is dynamic, which rules out
        // its static option 11 as well. That leaves provider 3, whose name is all lower case, so
        // the match cannot depend on the spelling "PayPal".
        return R"({"currency": "vouchers", "welcomeBonus": 1000, "impressionCredit": 50,
          "providers": [
            {"id": 1, "name": "Gift cards", "imagePath": "", "description": "", "options": [
              {"id": {"type": "gift", "id": 1}, "name": "g", "imagePath": "",
               "payout": {"amount": 1, "currency": "USD"}, "units": 10000,
               "exchange": {"rate": 10000, "currency": "USD"}}]},
            {"id": 2, "name": "PayPal Flex", "imagePath": "", "description": "", "options": [
              {"id": {"type": "paypal", "id": 11}, "name": "a", "imagePath": "",
               "payout": {"amount": 1, "currency": "USD"}, "units": 10000,
               "exchange": {"rate": 10000, "currency": "USD"}},
              {"id": {"type": "PayPalDynamic", "id": 12}, "name": "b", "imagePath": "",
               "payout": {"amount": 1, "currency": "USD"}, "units": 10000,
               "exchange": {"rate": 10000, "currency": "USD"}}]},
            {"id": 3, "name": "paypal", "imagePath": "", "description": "", "options": [
              {"id": {"type": "paypal", "id": 21}, "name": "c", "imagePath": "",
               "payout": {"amount": 2, "currency": "EUR"}, "units": 20000,
               "exchange": {"rate": 10000, "currency": "EUR"}}]}]})";
    }
};

TEST_F(StaticOptionsTest, SkipsOtherProvidersAndThoseWithADynamicOption) {
    StartPayouts();
    std::optional<std::vector<PayoutOption>> got;
    bool answered = false;
    auto& runner = loop().CreateObject("Runner").AddComponent<RoutineHost>();
    runner.StartRoutine(online().RetrieveStaticPayoutOptions([&](auto list) {
        // Moved out of the callback, since the list has to outlive the routine that delivers it.
        got = std::move(list);
        answered = true;
    }));
    ASSERT_TRUE(host().RunUntil([&] { return answered; }, 30));
    ASSERT_TRUE(got.has_value());
    // Checked with ASSERT, as the next line reads the first element.
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0].id.id, 21);
    // The game's own cache is the first provider's, whatever it is.
    EXPECT_EQ(GamePayoutManager::instance()->options().front().id.id, 1);
}

}  // namespace
}  // namespace pw
