#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw {

// A span of time in 100 ns ticks.
class TimeSpan {
  public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
    static constexpr TimeSpan FromSeconds(double s) {
        return TimeSpan(static_cast<std::int64_t>(s * static_cast<double>(kTicksPerSecond)));
    }
    static constexpr TimeSpan FromDays(double d) { return FromSeconds(d * 86400.0); }

    constexpr std::int64_t Ticks() const { return ticks_; }
    constexpr double TotalSeconds() const {
        return static_cast<double>(ticks_) / static_cast<double>(kTicksPerSecond);
    }
    constexpr double TotalDays() const { return TotalSeconds() / 86400.0; }

    constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
    constexpr auto operator<=>(const TimeSpan&) const = default;

  private:
    std::int64_t ticks_ = 0;
};

// A UTC moment in 100 ns ticks since 0001-01-01 00:00:00 (proleptic Gregorian calendar).
class DateTime {
  public:
    static constexpr std::int64_t kMaxTicks =
        3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999

    constexpr DateTime() = default;
    constexpr explicit DateTime(std::int64_t ticks) : ticks_(ticks) {}
    // Out-of-range fields give nullopt rather than a wrapped date.
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0,
                                             int minute = 0, int second = 0,
                                             std::int64_t fractionTicks = 0);
    static DateTime UnixEpoch();
    static DateTime MinValue() { return DateTime(0); }
    static DateTime MaxValue() { return DateTime(kMaxTicks); }
    // ISO 8601: "YYYY-MM-DD", optionally "THH:MM[:SS[.fraction]]" and "Z" or "+HH:MM"/"-HHMM".
    // A moment without zone is taken as UTC; an offset is converted to UTC.
    static std::optional<DateTime> ParseIso8601(std::string_view text);

    constexpr std::int64_t Ticks() const { return ticks_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int DayOfYear() const;  // 1-based
    int Hour() const;
    int Minute() const;
    int Second() const;
    // The calendar day (UTC midnight) of this moment.
    DateTime Date() const;

    // Round-trip form with seven fraction digits: "2026-12-23T04:17:31.0000000Z".
    std::string ToIso8601() const;
    // Compact form without a zero fraction: "2026-12-23T04:17:31Z".
    std::string ToIso8601Short() const;

    DateTime AddSeconds(double s) const { return *this + TimeSpan::FromSeconds(s); }
    DateTime AddDays(double d) const { return *this + TimeSpan::FromDays(d); }

    constexpr DateTime operator+(TimeSpan s) const { return DateTime(ticks_ + s.Ticks()); }
    constexpr DateTime operator-(TimeSpan s) const { return DateTime(ticks_ - s.Ticks()); }
    constexpr TimeSpan operator-(DateTime o) const { return TimeSpan(ticks_ - o.ticks_); }
    constexpr auto operator<=>(const DateTime&) const = default;

  private:
    void Civil(int& year, int& month, int& day) const;
    std::int64_t ticks_ = 0;
};

}  // namespace pw
