#pragma once

#include <cstdint>
#include <string>

#include "host/date_time.h"

namespace pw {

// The game's clock: the server's time, learned from the backend and advanced by the device
// clock. Before any synchronization it is the device's UTC time.
class TimerUtility {
  public:
    static inline const DateTime _unixEpoch = DateTime::UnixEpoch();
    static inline TimeSpan serverTimeUtcOffset;
    static inline DateTime lastServerTime;

    static void SetServerDateTime(DateTime i_serverTime);
    static DateTime CurrentTime();
    static std::int64_t CurrentTs() { return ConvertToTimestamp(CurrentTime()); }
    // Whole seconds since the Unix epoch, truncated toward zero.
    static std::int64_t ConvertToTimestamp(DateTime dateTime);
    static DateTime ConvertToDateTime(std::int64_t unixTime);
    // "1d 1h", "25h 1m", "1m 1s", "59s"; empty for negative durations.
    static std::string FormatSeconds(std::int64_t i_seconds, bool i_formatWithDays);
    static std::string FormatSeconds(double i_seconds, bool i_formatWithDays);

    // The device's UTC clock, from the host while one runs.
    static DateTime DeviceUtcNow();
    // Forgets the synchronization (a new run of the game).
    static void Reset();
};

}  // namespace pw
