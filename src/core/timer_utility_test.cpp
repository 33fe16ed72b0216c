/*
 * Tests duration texts, timestamp conversion, the server clock, the unscaled frame delta and the
 * countdown widget. The clock and widget tests use the simulated host, whose device clock moves as
 * frames run. Since a countdown first writes at the end of a frame, its first text is already
 * slightly below the full duration.
 */
#include "core/timer_utility.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/core_fixture.h"
#include "core/refresh_timer.h"
#include "core/time_utils.h"

namespace pw {
namespace {

TEST(FormatSeconds, ShortDurationTexts) {
    struct Case {
        std::int64_t seconds;
        bool days;
        const char* text;
    };
    // The pairs sit on both sides of each unit boundary. 86399 with days stays "23h 59m", and
    // 172859 gives "2d" because its hours are zero and the 59 seconds are dropped.
    const Case cases[] = {
        {0, false, "0s"},          {59, false, "59s"},
        {60, false, "1m"},         {61, false, "1m 1s"},
        {3600, false, "1h"},       {3725, false, "1h 2m"},
        {90061, false, "25h 1m"},  {90061, true, "1d 1h"},
        {86400, true, "1d"},       {86399, true, "23h 59m"},
        {-5, false, ""},           {-5, true, ""},
        {172800 + 59, true, "2d"}, {3600 * 100, false, "100h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimerUtility::FormatSeconds(c.seconds, c.days), c.text)
            << c.seconds << " days=" << c.days;
    }
    EXPECT_EQ(TimerUtility::FormatSeconds(61.9, false), "1m 1s");
    EXPECT_EQ(TimerUtility::FormatSeconds(-0.5, false), "0s");  // truncates toward zero
    EXPECT_EQ(TimerUtility::FormatSeconds(std::nan(""), false), "");
}

TEST(Timestamps, TruncateTowardZeroOnBothSidesOfTheEpoch) {
    const DateTime epoch = DateTime::UnixEpoch();
    // 1.9 s on either side gives 1 and -1; rounding down would give -2 before the epoch.
    EXPECT_EQ(TimerUtility::ConvertToTimestamp(epoch + TimeSpan::FromSeconds(1.9)), 1);
    EXPECT_EQ(TimerUtility::ConvertToTimestamp(epoch - TimeSpan::FromSeconds(1.9)), -1);
    EXPECT_EQ(TimerUtility::ConvertToDateTime(1'700'000'000),
              epoch + TimeSpan(1'700'000'000LL * TimeSpan::kTicksPerSecond));
    // A whole day before the epoch survives the trip through DateTime and back.
    EXPECT_EQ(TimerUtility::ConvertToTimestamp(TimerUtility::ConvertToDateTime(-86400)), -86400);
}

class ClockTest : public testing::CoreFixture {};

TEST_F(ClockTest, ServerTimeOffsetHoldsWhileTheDeviceClockRuns) {
    // Without a synchronization the offset is zero, so both clocks agree.
    EXPECT_EQ(TimerUtility::CurrentTime(), host().DeviceUtcNow());
    const DateTime server = host().DeviceUtcNow() - TimeSpan::FromSeconds(3600);
    TimerUtility::SetServerDateTime(server);
    EXPECT_EQ(TimerUtility::lastServerTime, server);
    EXPECT_EQ(TimerUtility::CurrentTime(), server);
    host().RunFor(120);
    // Both clocks moved on by 120 s, so the hour between them is unchanged.
    EXPECT_EQ((host().DeviceUtcNow() - TimerUtility::CurrentTime()).TotalSeconds(), 3600);
    EXPECT_EQ(TimerUtility::CurrentTs(),
              TimerUtility::ConvertToTimestamp(TimerUtility::CurrentTime()));
}

TEST_F(ClockTest, UnscaledDeltaIgnoresTheTimeScaleAndStopsWhenFrozen) {
    // At scale 0.5 the scaled delta is 1/120 s and the division restores 1/60. 0.005 lies under
    // the 0.01 threshold and counts as frozen, like 0.
    const std::pair<float, float> cases[] = {
        {1.0f, 1.0f / 60}, {0.5f, 1.0f / 60}, {0.005f, 0}, {0, 0}};
    for (const auto& [scale, expected] : cases) {
        loop().SetTimeScale(scale);
        host().RunFrames(1);
        EXPECT_NEAR(TimeUtils::UnscaledDeltaTime(), expected, 1e-5) << scale;
    }
}

class RefreshTimerTest : public testing::CoreFixture {
  protected:
    RefreshTimer& MakeTimer() {
        auto& obj = loop().CreateObject("timer");
        // The label is added before the timer, whose Awake looks for it on the same object.
        label = &obj.AddComponent<Label>();
        return obj.AddComponent<RefreshTimer>();
    }
    Label* label = nullptr;
};

TEST_F(RefreshTimerTest, CountsDownEachSecondAndFinishesOnce) {
    auto& timer = MakeTimer();
    int finished = 0;
    // After one frame a little under 62 s is left, which is cut to 61 and shown as "1m 1s".
    timer.SetTimer(
        "{0} remaining...", TimerUtility::CurrentTime() + TimeSpan::FromSeconds(62),
        [&] { ++finished; }, "Ready");
    host().RunFrames(1);
    EXPECT_EQ(label->text, "1m 1s remaining...");
    host().RunFor(1.0);
    // 60 s are left, and the zero seconds are not shown.
    EXPECT_EQ(label->text, "1m remaining...");
    host().RunFor(50.5);
    EXPECT_EQ(label->text, "10s remaining...");
    // Waits for the next tick, which starts a new pulse; 0.2 s later that half-second pulse is
    // still under way.
    ASSERT_TRUE(host().RunUntil([&] { return label->text != "10s remaining..."; }, 2));
    host().RunFor(0.2);
    EXPECT_GT(label->gameObject().rect().localScale.x, 1.1f);  // pulses in the last ten seconds
    host().RunFor(12);
    EXPECT_EQ(label->text, "Ready");
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(timer.running());
    // More time after the end shows that the action is not called a second time.
    host().RunFor(5);
    EXPECT_EQ(finished, 1);
}

TEST_F(RefreshTimerTest, APastExpiryShowsTheDefaultAtTheFirstTick) {
    auto& timer = MakeTimer();
    int finished = 0;
    // About -5 s are left at the first check, so the timer goes straight to its end without
    // showing a countdown.
    timer.SetTimer(
        "{0}", TimerUtility::CurrentTime() - TimeSpan::FromSeconds(5), [&] { ++finished; },
        "Spin!");
    host().RunFrames(1);
    EXPECT_EQ(label->text, "Spin!");
    EXPECT_EQ(finished, 1);
}

TEST_F(RefreshTimerTest, ASecondTimerReplacesTheFirst) {
    auto& timer = MakeTimer();
    int first = 0, second = 0;
    timer.SetTimer(
        "A {0}", TimerUtility::CurrentTime() + TimeSpan::FromSeconds(5), [&] { ++first; },
        "A done");
    // Called before any frame has run, so the first countdown is stopped before it writes its
    // text.
    timer.SetTimer(
        "B {0}", TimerUtility::CurrentTime() + TimeSpan::FromSeconds(8), [&] { ++second; },
        "B done");
    host().RunFrames(1);
    EXPECT_EQ(label->text, "B 7s");
    // Ten seconds pass both expiries, so the first action would have run by now had it survived.
    host().RunFor(10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(label->text, "B done");
}

TEST_F(RefreshTimerTest, FollowsTheServerClock) {
    auto& timer = MakeTimer();
    const DateTime expiry = host().DeviceUtcNow() + TimeSpan::FromSeconds(30);
    // The game clock is now 600 s behind the device, so an expiry 30 s ahead of the device is 630
    // s away; after one frame that shows as 629 s, or "10m 29s".
    TimerUtility::SetServerDateTime(host().DeviceUtcNow() - TimeSpan::FromSeconds(600));
    // The finish action may be null; Countdown checks it before calling.
    timer.SetTimer("{0}", expiry, nullptr, "done");
    host().RunFrames(1);
    EXPECT_EQ(label->text, "10m 29s");
}

}  // namespace
}  // namespace pw
