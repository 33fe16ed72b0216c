/*
 * Runs the headless host's scripted platform services through whole scenarios. Each fixture test
 * parses a JSON scenario, loads it into the host, then advances virtual time and checks what the
 * services report. Where a delay is scripted, the checks tend to sit on both sides of it, so an
 * answer that comes too early fails as well as one that never comes. The final test needs no host
 * and checks only how the parser refuses bad input.
 */
#include "host/headless/scripted_sdks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

class ScriptedSdksTest : public testing::HostFixture {
  protected:
    // A parse failure is recorded with the parser's own reason, and the test goes on with a
    // default scenario instead of reading an empty optional. EXPECT is used because gtest's ASSERT
    // macros need a function that returns void.
    SdkScenario Scenario(const std::string& json) {
        std::string error;
        auto s = SdkScenario::Parse(json, &error);
        EXPECT_TRUE(s.has_value()) << error;
        return s.value_or(SdkScenario{});
    }
};

TEST_F(ScriptedSdksTest, AttributionAnswersWithItsFieldsAfterItsDelayInVirtualTime) {
    host().LoadSdkScenario(Scenario(R"({"attribution": {"userId": "u-7", "campaignName": "spring",
        "channelName": "video", "networkName": "net", "installId": "i-1", "sourceId": "s-2",
        "sourcePlacement": "top", "sourceBundleId": "com.partner", "delaySeconds": 30}})"));
    std::optional<AttributionResponse> answer;
    host().Attribution()->RequestAttribution([&](AttributionResponse r) { answer = r; },
                                             [](std::string) { ADD_FAILURE(); });
    // 29 seconds is one short of the scripted 30, and the wait below allows 2 more, so the answer
    // has to come between 29 and 31.
    host().RunFor(29);
    EXPECT_FALSE(answer);
    ASSERT_TRUE(host().RunUntil([&] { return answer.has_value(); }, 2));
    EXPECT_EQ(answer->userId, "u-7");
    EXPECT_EQ(answer->campaignName, "spring");
    EXPECT_EQ(answer->channelName, "video");
    EXPECT_EQ(answer->networkName, "net");
    EXPECT_EQ(answer->installId, "i-1");
    EXPECT_EQ(answer->sourceId, "s-2");
    EXPECT_EQ(answer->sourcePlacement, "top");
    EXPECT_EQ(answer->sourceBundleId, "com.partner");
    // Even at 10 frames a second, stepping through 30 seconds would take 300 frames, so fewer than
    // 100 proves the jump.
    EXPECT_LT(host().framesRun(), 100u) << "the wait is skipped, not stepped";
}

TEST_F(ScriptedSdksTest, ErrorsAndFailuresAreReportedAsScripted) {
    host().LoadSdkScenario(
        Scenario(R"({"attribution": {"error": "no network"}, "advertisingId": {"fail": true}})"));
    std::string error;
    bool failed = false;
    host().Attribution()->RequestAttribution([](AttributionResponse) { ADD_FAILURE(); },
                                             [&](std::string e) { error = e; });
    host().Attribution()->RequestAdvertisingId([](std::string) { ADD_FAILURE(); },
                                               [&] { failed = true; });
    // Neither request has a delay, so a few frames are enough for both answers.
    host().RunFrames(3);
    EXPECT_EQ(error, "no network");
    EXPECT_TRUE(failed);
}

TEST_F(ScriptedSdksTest, TheNetworkGoesAndComesBackMidRun) {
    host().LoadSdkScenario(Scenario(R"({"network": [{"atSeconds": 10, "reachability": "none"},
        {"atSeconds": 20, "reachability": "carrier"}]})"));
    EXPECT_TRUE(host().IsNetworkReachable());
    // 11 seconds lies between the switches at 10 and 20; the next 10 seconds reach 21, past the
    // second one.
    host().RunFor(11);
    EXPECT_FALSE(host().IsNetworkReachable());
    host().RunFor(10);
    EXPECT_EQ(host().InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    // Set by hand after the last scripted switch, this replaces the carrier state the scenario
    // left behind.
    host().SetNetworkReachable(false);
    EXPECT_EQ(host().InternetReachability(), NetworkReachability::NotReachable);
}

TEST_F(ScriptedSdksTest, PushTokenAndMessagesReachTheirSubscribers) {
    host().LoadSdkScenario(Scenario(R"({"push": {"token": "tok-1", "tokenAfterSeconds": 5}})"));
    std::string status, token, message;
    host().PushMessaging()->CheckAndFixDependencies([&](std::string s) { status = s; });
    host().PushMessaging()->OnTokenReceived([&](std::string t) { token = t; });
    host().PushMessaging()->OnMessageReceived([&](std::string m) { message = m; });
    host().RunFor(6);
    EXPECT_EQ(status, "Available");
    EXPECT_EQ(token, "tok-1");
    // No frame runs between the send and the check, so the message must reach its subscriber
    // within the call.
    host().scriptedPush().SendMessage("hello");
    EXPECT_EQ(message, "hello");
}

TEST_F(ScriptedSdksTest, TheAdSdkFillsPlaysAndRewardsAsScripted) {
    host().LoadSdkScenario(Scenario(
        R"({"ads": {"loadSeconds": 2, "videoSeconds": 10, "clickAtSeconds": 3,
                    "network": "netX"}})"));
    ScriptedAdMediation& ads = host().scriptedAdMediation();
    std::vector<std::string> heard;
    AdMediationListener listener;
    listener.rewardedOpened = [&] { heard.push_back("opened"); };
    listener.rewardedClosed = [&] { heard.push_back("closed"); };
    listener.rewardedRewarded = [&](AdPlacementInfo p, AdInfo i) {
        heard.push_back("rewarded " + p.placementName + " " + i.adNetwork);
    };
    listener.rewardedClicked = [&](AdPlacementInfo, AdInfo) { heard.push_back("clicked"); };
    listener.rewardedShowFailed = [&](std::string) { heard.push_back("failed"); };
    const int handle = ads.AddListener(listener);
    // The load takes 2 seconds: after 1 it is still pending, after 2.5 it is done.
    host().RunFor(1);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable()) << "still loading";
    host().RunFor(1.5);
    ASSERT_TRUE(ads.IsRewardedVideoAvailable());
    ads.ShowRewardedVideo("P");
    // Showing uses up the loaded video at once, before a frame has run.
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    host().RunFor(10.5);
    // The click at 3 seconds falls inside the 10 second video. The reward comes before the close
    // because `rewardAfterClose` is left at false.
    EXPECT_EQ(heard, (std::vector<std::string>{"opened", "clicked", "rewarded P netX", "closed"}));
    EXPECT_FALSE(ads.playing());

    heard.clear();
    // The same listener stays registered across the new scenario. 5 seconds is well past the
    // default load time of 1, so a missing video means no fill, not a slow load.
    host().LoadSdkScenario(Scenario(R"({"ads": {"fill": false}})"));
    host().RunFor(5);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    ads.ShowRewardedVideo("P");
    host().RunFrames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"failed"}));
    // The callbacks refer to the local `heard`, so the listener is taken off before that variable
    // goes away.
    ads.RemoveListener(handle);
    EXPECT_EQ(ads.listeners(), 0u);
}

TEST(SdkScenarioTest, AMalformedScenarioIsRefusedWithItsReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    for (const Case& c : {
             // Each reason is only a fragment of the expected message, so the wording around it
             // may change without breaking the test.
             Case{"[1]", "must be a JSON object"},
             Case{R"({"attribution": 3})", "\"attribution\" must be an object"},
             Case{R"({"attribution": {"userId": 5}})", "\"userId\" must be a string"},
             Case{R"({"advertisingId": {"delaySeconds": -1}})", "number of seconds"},
             Case{R"({"network": [{"atSeconds": 1, "reachability": "wifi"}]})", "\"wifi\""},
             Case{R"({"network": {}})", "must be a list"},
             Case{R"({"ads": {"viewer": "sometimes"}})", "\"sometimes\""},
             Case{R"({"ads": {"fill": "yes"}})", "\"fill\" must be true or false"},
             Case{R"({"ads": {"videoSeconds": -3}})", "number of seconds"},
             Case{"{", "parse"},
         }) {
        // Fresh for each case, so a message from an earlier case cannot satisfy a later one.
        std::string error;
        EXPECT_FALSE(SdkScenario::Parse(c.json, &error).has_value()) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
}

}  // namespace
}  // namespace pw
