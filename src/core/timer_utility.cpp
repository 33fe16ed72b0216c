/*
 * Derives game time from the device clock and one stored offset, and turns durations into short
 * texts. SetServerDateTime stores device time minus server time, and CurrentTime subtracts that
 * from the device clock: with the server an hour behind, the offset is one hour, and two minutes
 * later the result is still an hour behind the device.
 */
#include "core/timer_utility.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "host/frame_loop.h"
#include "host/invariant.h"

namespace pw {

DateTime TimerUtility::DeviceUtcNow() {
    if (auto* loop = FrameLoop::TryCurrent()) {
        return loop->platform().DeviceUtcNow();
    }
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give the 100 ns ticks that TimeSpan takes.
    return DateTime::UnixEpoch() +
           TimeSpan(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

void TimerUtility::SetServerDateTime(DateTime i_serverTime) {
    lastServerTime = i_serverTime;
    serverTimeUtcOffset = DeviceUtcNow() - i_serverTime;
}

DateTime TimerUtility::CurrentTime() {
    return DeviceUtcNow() - serverTimeUtcOffset;
}

std::int64_t TimerUtility::ConvertToTimestamp(DateTime dateTime) {
    // Integer division truncates toward zero, before and after the epoch alike.
    return (dateTime.Ticks() - _unixEpoch.Ticks()) / TimeSpan::kTicksPerSecond;
}

DateTime TimerUtility::ConvertToDateTime(std::int64_t unixTime) {
    return DateTime(_unixEpoch.Ticks() + unixTime * TimeSpan::kTicksPerSecond);
}

// Shows at most the two largest units and drops the rest, as well as a zero second unit. With w
// false, hours are not capped: 90061 gives "25h 1m", with w true "1d 1h".
std::string TimerUtility::FormatSeconds(std::int64_t s, bool w) {
    std::int64_t d = 0;
    if (w && s >= 86400) {
        d = s / 86400;
        s %= 86400;
    }
    std::int64_t h = 0;
    if (s >= 3600) {
        h = s / 3600;
        s %= 3600;
    }
    std::int64_t m = 0;
    if (s >= 60) {
        m = s / 60;
        s %= 60;
    }
    using Invariant::Integer;
    if (w && d > 0) {
        return Integer(d) + "d" + (h > 0 ? " " + Integer(h) + "h" : "");
    }
    if (h > 0) {
        return Integer(h) + "h" + (m > 0 ? " " + Integer(m) + "m" : "");
    }
    if (m > 0) {
        return Integer(m) + "m" + (s > 0 ? " " + Integer(s) + "s" : "");
    }
    // Negative input skips every division above and arrives here unchanged.
    if (s < 0) {
        return "";
    }
    return Integer(s) + "s";
}

std::string TimerUtility::FormatSeconds(double i_seconds, bool i_formatWithDays) {
    // Out-of-range and NaN durations would be undefined to convert; they show as nothing.
    if (!(std::fabs(i_seconds) < 9.2e18)) {
        return i_seconds > 0
                   ? FormatSeconds(std::numeric_limits<std::int64_t>::max(), i_formatWithDays)
                   : "";
    }
    return FormatSeconds(static_cast<std::int64_t>(i_seconds), i_formatWithDays);
}

void TimerUtility::Reset() {
    serverTimeUtcOffset = TimeSpan();
    lastServerTime = DateTime();
}

}  // namespace pw
