/*
 * Checks the calendar arithmetic, the ISO 8601 reader and writer, and the seeded random source.
 * The date tests compare against known days around leap years and year ends, then send text
 * through parsing and formatting. The random test relies on fixed seeds, so a run draws the same
 * numbers every time.
 */
#include "host/date_time.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "host/random.h"

namespace pw {
namespace {

TEST(DateTimeTest, CalendarFieldsAcrossLeapYearsAndYearEnds) {
    struct Case {
        int y, m, d;
        int dayOfYear;
    };
    // The century years tell the leap rules apart: March 1 is day 31 + 29 + 1 = 61 in 2000 but 31
    // + 28 + 1 = 60 in 1900. Years 1 and 9999 are the ends of the accepted range.
    const Case cases[] = {{1, 1, 1, 1},        {1970, 1, 1, 1},     {2024, 2, 29, 60},
                          {2024, 12, 31, 366}, {2025, 12, 31, 365}, {2000, 3, 1, 61},
                          {1900, 3, 1, 60},    {9999, 12, 31, 365}};
    for (const auto& c : cases) {
        auto dt = DateTime::FromParts(c.y, c.m, c.d, 23, 59, 58);
        // Must be an ASSERT, because the lines after it dereference the optional.
        ASSERT_TRUE(dt) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(dt->Year(), c.y);
        EXPECT_EQ(dt->Month(), c.m);
        EXPECT_EQ(dt->Day(), c.d);
        EXPECT_EQ(dt->DayOfYear(), c.dayOfYear);
        EXPECT_EQ(dt->Hour(), 23);
        EXPECT_EQ(dt->Second(), 58);
    }
    EXPECT_FALSE(DateTime::FromParts(2023, 2, 29));
    EXPECT_FALSE(DateTime::FromParts(1900, 2, 29));
    EXPECT_FALSE(DateTime::FromParts(2024, 13, 1));
    EXPECT_FALSE(DateTime::FromParts(0, 1, 1));
    EXPECT_EQ(DateTime::FromParts(1970, 1, 1)->Ticks(), DateTime::UnixEpoch().Ticks());
    EXPECT_EQ(DateTime::FromParts(2024, 12, 31, 23, 59, 59)->AddSeconds(1).Year(), 2025);
}

TEST(DateTimeTest, Iso8601ParsesZonesIntoUtc) {
    const auto utc = *DateTime::FromParts(2026, 12, 23, 4, 17, 31);
    const std::map<std::string, DateTime> cases = {
        {"2026-12-23T04:17:31Z", utc},
        {"2026-12-23T04:17:31", utc},
        {"2026-12-23T05:17:31+01:00", utc},
        {"2026-12-22T23:47:31-0430", utc},
        {"2026-12-23T04:17:31.5Z", utc + TimeSpan(5'000'000)},
        {"2026-12-23T04:17:31.123456789Z", utc + TimeSpan(1'234'567)},
        {"2026-12-23", *DateTime::FromParts(2026, 12, 23)},
        {"2027-01-01T00:30:00+01:00", *DateTime::FromParts(2026, 12, 31, 23, 30, 0)},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = DateTime::ParseIso8601(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
    // These fail at different stages. "2026-12-23T25:00" reads well but FromParts refuses the
    // hour, a lone "+" or "." lacks its digits, "Zjunk" leaves text over, and the year 1 case
    // falls below tick 0 once its offset is subtracted.
    for (const char* bad : {"", "2026", "2026-13-01", "2026-02-30T00:00:00Z", "2026-12-23T25:00",
                            "2026-12-23T04:17:31Zjunk", "2026-12-23T04:17:31+",
                            "0001-01-01T00:00:00+01:00", "2026-12-23T04:17:31."}) {
        EXPECT_FALSE(DateTime::ParseIso8601(bad)) << bad;
    }
}

TEST(DateTimeTest, FormatsAndReadsBack) {
    // The fraction is not zero, so both forms must agree here. They differ for Date(), whose
    // fraction is zero.
    const auto t = *DateTime::FromParts(2026, 3, 1, 7, 5, 9, 1'230'000);
    EXPECT_EQ(t.ToIso8601(), "2026-03-01T07:05:09.1230000Z");
    EXPECT_EQ(t.ToIso8601Short(), "2026-03-01T07:05:09.1230000Z");
    EXPECT_EQ(t.Date().ToIso8601Short(), "2026-03-01T00:00:00Z");
    EXPECT_EQ(t.Date().ToIso8601(), "2026-03-01T00:00:00.0000000Z");
    EXPECT_EQ(DateTime::ParseIso8601(t.ToIso8601()), t);
    EXPECT_EQ(DateTime::MaxValue().ToIso8601(), "9999-12-31T23:59:59.9999999Z");
}

TEST(RandomTest, SeededRunsRepeatAndRangesHold) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const float x = a.Range(0.0f, 1.0f);
        EXPECT_EQ(x, b.Range(0.0f, 1.0f));
        // `|=` does not short-circuit, so `c` draws in every round and stays in step with `a` and
        // `b`.
        differs |= x != c.Range(0.0f, 1.0f);
    }
    EXPECT_TRUE(differs);
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        const int v = r.Range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);
        seen.insert(v);
        const float f = r.Range(5.0f, 6.0f);
        EXPECT_GE(f, 5.0f);
        EXPECT_LE(f, 6.0f);
    }
    // The integer range excludes its upper end, leaving -2, -1, 0, 1 and 2. An empty or reversed
    // range is expected to give the lower argument.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(r.Range(4, 4), 4);
    EXPECT_EQ(r.Range(4, 1), 4);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    // The inclusive float range reaches both ends.
    Random ends(1);
    bool sawOne = false;
    // Exactly 1.0f is a rare draw, hence the large limit; the loop stops at the first one.
    for (int i = 0; i < 60'000'000 && !sawOne; ++i) {
        sawOne = ends.Value() == 1.0f;
    }
    EXPECT_TRUE(sawOne);
}

}  // namespace
}  // namespace pw
