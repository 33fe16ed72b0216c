/*
 * Drives the scripted offerwall through the headless host's virtual clock and checks its timing,
 * its booking arithmetic and its refusal of malformed scenarios. Tests that need a scenario load
 * it as JSON, going through the same parser as a real one, then initialise and step the host until
 * the delayed answers arrive. Bookings go to lambdas in place of a backend.
 */
#include "host/headless/scripted_offerwall.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/scripted_sdks.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

class ScriptedOfferwallTest : public testing::HostFixture {
  protected:
    ScriptedOfferwall& wall() { return host().scriptedOfferwall(); }
    void Load(const std::string& json) {
        std::string error;
        auto s = SdkScenario::Parse(json, &error);
        // ASSERT leaves only this helper on failure, not the test that called it.
        ASSERT_TRUE(s.has_value()) << error;
        host().LoadSdkScenario(*s);
    }
    // Inits once and reports "ok" or the error text.
    std::string InitOnce() {
        // The callbacks write to this local by reference, so the scripted delay has to stay below
        // the 60 seconds waited here.
        std::string outcome;
        wall().Init(
            "hash", {"player-1", {}}, [&] { outcome = "ok"; }, [&](std::string e) { outcome = e; });
        host().RunUntil([&] { return !outcome.empty(); }, 60);
        return outcome;
    }
};

TEST_F(ScriptedOfferwallTest, InitialisationFailsAsOftenAsScriptedThenSucceedsAfterItsDelay) {
    Load(R"({"offerwall": {"initDelaySeconds": 2, "initFailures": 2, "initError": "no sdk"}})");
    const double start = host().now();
    EXPECT_EQ(InitOnce(), "no sdk");
    // The tolerance leaves room for the answer landing on a frame rather than exactly at 2
    // seconds.
    EXPECT_NEAR(host().now() - start, 2, 0.05);
    EXPECT_FALSE(wall().CanShowOfferwall());
    EXPECT_EQ(InitOnce(), "no sdk");
    EXPECT_EQ(InitOnce(), "ok");
    EXPECT_TRUE(wall().CanShowOfferwall());
    EXPECT_EQ(wall().initCalls(), 3);
    EXPECT_EQ(wall().lastOptions().userId, "player-1");
}

TEST_F(ScriptedOfferwallTest, APlaySessionBooksWholeVouchersAndCarriesTheFractionOver) {
    Load(R"({"offerwall": {"initDelaySeconds": 0, "playMinutes": 2.5, "vouchersPerMinute": 1}})");
    std::vector<std::pair<std::string, std::int64_t>> bookings;
    // Answers inside the call, so booked() is up to date as soon as a showing closes.
    wall().SetBooker(
        [&](const std::string& user, std::int64_t amount, std::function<void(bool)> done) {
            bookings.emplace_back(user, amount);
            done(true);
        });
    ASSERT_EQ(InitOnce(), "ok");
    OfferwallParams params;
    params.placement = "here";
    wall().ShowOfferwall(params);
    EXPECT_TRUE(wall().showing());
    wall().ShowOfferwall(params);  // already open
    EXPECT_EQ(wall().shows(), 1);
    // 2.5 minutes are 150 seconds: at 149 the session is still open, and the 2 seconds allowed
    // next are enough to close it.
    host().RunFor(149);
    EXPECT_TRUE(bookings.empty()) << "the player is still in the partner apps";
    ASSERT_TRUE(host().RunUntil([&] { return !wall().showing(); }, 2));
    wall().ShowOfferwall(params);
    host().RunUntil([&] { return !wall().showing(); }, 200);
    ASSERT_EQ(bookings.size(), 2u);
    EXPECT_EQ(bookings[0], std::make_pair(std::string("player-1"), std::int64_t{2}));
    EXPECT_EQ(bookings[1].second, 3);  // 2.5 + the half left over
    EXPECT_EQ(wall().booked(), 5);
    EXPECT_EQ(wall().lastShowParams(), params);
}

TEST_F(ScriptedOfferwallTest, NothingIsCountedWithoutTheUsagePermissionOrBeforeInitialisation) {
    Load(R"({"offerwall": {"initDelaySeconds": 0, "playMinutes": 1, "usagePermission": false}})");
    int bookings = 0;
    wall().SetBooker([&](const std::string&, std::int64_t, std::function<void(bool)> done) {
        ++bookings;
        done(true);
    });
    // Ignored rather than queued: it does not open later, once initialisation is done.
    wall().ShowOfferwall({});
    EXPECT_EQ(wall().shows(), 0) << "not initialised";
    ASSERT_EQ(InitOnce(), "ok");
    EXPECT_FALSE(wall().HasAcceptedUsagePermission());
    wall().ShowOfferwall({});
    // Twice the one minute of play, so the showing has surely closed and a missing booking is not
    // just a late one.
    host().RunFor(120);
    EXPECT_EQ(bookings, 0);
    // Only the permission changes. The session before it left no remainder behind, so exactly one
    // booking of one voucher follows.
    wall().SetUsagePermission(true);
    wall().ShowOfferwall({});
    host().RunFor(120);
    EXPECT_EQ(bookings, 1);
}

TEST_F(ScriptedOfferwallTest, MalformedScenariosAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // The cases cover a section that is no object, a negative number, a fraction where a whole
    // number is needed, and strings in place of a boolean and a number. Each reason has to name
    // the key at fault.
    for (const Case& c : {Case{R"({"offerwall": 3})", "\"offerwall\" must be an object"},
                          Case{R"({"offerwall": {"initDelaySeconds": -1}})", "initDelaySeconds"},
                          Case{R"({"offerwall": {"initFailures": 1.5}})", "initFailures"},
                          Case{R"({"offerwall": {"canShow": "yes"}})", "canShow"},
                          Case{R"({"offerwall": {"playMinutes": "5"}})", "playMinutes"}}) {
        std::string error;
        EXPECT_FALSE(SdkScenario::Parse(c.json, &error).has_value()) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
}

TEST_F(ScriptedOfferwallTest, PostedActionsRunOnTheMainThreadInALaterFrame) {
    bool ran = false;
    wall().PostToMainThread([&] { ran = true; });
    // Must not have run inside the call, even with a delay of zero.
    EXPECT_FALSE(ran);
    host().RunFrames(2);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace pw
