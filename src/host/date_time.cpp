/*
 * Converts between calendar fields, ISO 8601 text and a single tick count. Text goes through
 * Cursor into separate numbers, FromParts checks them and DaysFromCivil turns the date into a day
 * number. In the other direction Civil recovers the date from the ticks and Pad writes it out.
 * Both date conversions count years from March, which puts the leap day at the end of the year, so
 * their constants have to change together.
 */
#include "host/date_time.h"

#include <array>
#include <charconv>

namespace pw {
namespace {

constexpr std::int64_t kTicksPerDay = 86400LL * TimeSpan::kTicksPerSecond;

// Days from 0001-01-01 to the given civil date (Howard Hinnant's algorithm, shifted).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the year before. For 1970-01-01 this gives
    // y = 1969, era 4, yoe 369, doy 306 and doe 135080. Then 4 * 146097 + 135080 = 719468, and the
    // final shift leaves 719162 days since 0001-01-01.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719162 is the day number of 0001-01-01 relative to 1970-01-01 (negated).
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table directly. FromParts
// guarantees this by testing the month earlier in the same short-circuit condition.
int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Pads with zeros on the left and never cuts, so 5 at width 2 gives "05" and 50 at width 7 gives
// "0000050". The buffer holds any int, which is why the error code can be ignored.
void Pad(std::string& out, int value, int width) {
    std::array<char, 16> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;
    for (int n = static_cast<int>(end - buf.data()); n < width; ++n) {
        out.push_back('0');
    }
    out.append(buf.data(), end);
}

class Cursor {
  public:
    explicit Cursor(std::string_view t) : t_(t) {}
    // Reads exactly `count` digits. The position moves only on success, but `value` may hold a
    // partial number after a failure, so callers must not use it then.
    bool Digits(int count, int& value) {
        if (pos_ + static_cast<std::size_t>(count) > t_.size()) {
            return false;
        }
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = t_[pos_ + static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        pos_ += static_cast<std::size_t>(count);
        return true;
    }
    bool Take(char c) {
        if (pos_ < t_.size() && t_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // The NUL returned at the end matches no digit or sign, so callers can compare without testing
    // for the end first.
    char Peek() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }
    bool AtEnd() const { return pos_ == t_.size(); }
    void Skip() { ++pos_; }

  private:
    std::string_view t_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute,
                                            int second, std::int64_t fractionTicks) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || fractionTicks < 0 ||
        fractionTicks >= TimeSpan::kTicksPerSecond) {
        return std::nullopt;
    }
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t secs = static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
    return DateTime(days * kTicksPerDay + secs * TimeSpan::kTicksPerSecond + fractionTicks);
}

DateTime DateTime::UnixEpoch() {
    return DateTime(621'355'968'000'000'000);
}

void DateTime::Civil(int& year, int& month, int& day) const {
    // Reverses DaysFromCivil. Day 0 gives z = 306, era 0, yoe 0 and doy 306, so mp is 10, the day
    // is 306 - 306 + 1 = 1 and the month is 1. January and February then add one to the year,
    // giving 0001-01-01.
    std::int64_t z = ticks_ / kTicksPerDay - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

int DateTime::Year() const {
    int y, m, d;
    Civil(y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    Civil(y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    Civil(y, m, d);
    return d;
}
int DateTime::DayOfYear() const {
    int y, m, d;
    Civil(y, m, d);
    return static_cast<int>(ticks_ / kTicksPerDay - DaysFromCivil(y, 1, 1)) + 1;
}
int DateTime::Hour() const {
    // Tick 0 is a midnight, so plain remainders isolate the time of day. `%` and `/` bind equally
    // and run left to right: first the ticks within the day, then whole hours.
    return static_cast<int>(ticks_ % kTicksPerDay / (3600LL * 10'000'000));
}
int DateTime::Minute() const {
    return static_cast<int>(ticks_ % (3600LL * 10'000'000) / 600'000'000);
}
int DateTime::Second() const {
    return static_cast<int>(ticks_ % 600'000'000 / 10'000'000);
}
DateTime DateTime::Date() const {
    return DateTime(ticks_ - ticks_ % kTicksPerDay);
}

std::string DateTime::ToIso8601Short() const {
    int y, m, d;
    Civil(y, m, d);
    std::string out;
    out.reserve(28);
    Pad(out, y, 4);
    out.push_back('-');
    Pad(out, m, 2);
    out.push_back('-');
    Pad(out, d, 2);
    out.push_back('T');
    Pad(out, Hour(), 2);
    out.push_back(':');
    Pad(out, Minute(), 2);
    out.push_back(':');
    Pad(out, Second(), 2);
    const auto fraction = static_cast<int>(ticks_ % TimeSpan::kTicksPerSecond);
    if (fraction != 0) {
        out.push_back('.');
        Pad(out, fraction, 7);
    }
    out.push_back('Z');
    return out;
}

std::string DateTime::ToIso8601() const {
    std::string out = ToIso8601Short();
    if (ticks_ % TimeSpan::kTicksPerSecond == 0) {
        // Inserts before the closing 'Z', giving the same width as a text with a fraction.
        out.insert(out.size() - 1, ".0000000");
    }
    return out;
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
    Cursor c(text);
    int year, month, day, hour = 0, minute = 0, second = 0;
    if (!c.Digits(4, year) || !c.Take('-') || !c.Digits(2, month) || !c.Take('-') ||
        !c.Digits(2, day)) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    if (c.Take('T') || c.Take(' ')) {
        if (!c.Digits(2, hour) || !c.Take(':') || !c.Digits(2, minute)) {
            return std::nullopt;
        }
        if (c.Take(':')) {
            if (!c.Digits(2, second)) {
                return std::nullopt;
            }
            if (c.Take('.') || c.Take(',')) {
                // The first digit is worth a tenth of a second, so ".5" adds 5'000'000 ticks.
                // After seven digits the scale has reached 0 and further digits add nothing,
                // however many follow.
                std::int64_t scale = TimeSpan::kTicksPerSecond / 10;
                int digits = 0;
                while (c.Peek() >= '0' && c.Peek() <= '9') {
                    fraction += (c.Peek() - '0') * scale;  // digits past the seventh are dropped
                    scale /= 10;
                    c.Skip();
                    ++digits;
                }
                if (digits == 0) {
                    return std::nullopt;
                }
            }
        }
    }
    std::int64_t offsetTicks = 0;
    if (c.Take('Z') || c.Take('z')) {
    } else if (c.Peek() == '+' || c.Peek() == '-') {
        const bool negative = c.Peek() == '-';
        c.Skip();
        int oh, om = 0;
        if (!c.Digits(2, oh)) {
            return std::nullopt;
        }
        // The colon is optional and so are the minutes: "+01:00", "-0430" and "+05" are all
        // accepted.
        c.Take(':');
        if (!c.AtEnd() && !c.Digits(2, om)) {
            return std::nullopt;
        }
        if (oh > 23 || om > 59) {
            return std::nullopt;
        }
        offsetTicks = (static_cast<std::int64_t>(oh) * 3600 + om * 60) * TimeSpan::kTicksPerSecond;
        if (negative) {
            offsetTicks = -offsetTicks;
        }
    }
    if (!c.AtEnd()) {
        return std::nullopt;
    }
    auto local = FromParts(year, month, day, hour, minute, second, fraction);
    if (!local) {
        return std::nullopt;
    }
    // Local time is ahead of UTC for a positive offset, hence the subtraction. The range is tested
    // again because the shift can leave it: 0001-01-01T00:00:00+01:00 would be -36'000'000'000
    // ticks.
    const std::int64_t utc = local->Ticks() - offsetTicks;
    if (utc < 0 || utc > kMaxTicks) {
        return std::nullopt;
    }
    return DateTime(utc);
}

}  // namespace pw
