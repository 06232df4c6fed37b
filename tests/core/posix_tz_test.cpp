// SPDX-License-Identifier: MIT

#include "core/posix_tz.h"

#include <gtest/gtest.h>

namespace {

int64_t utc(int64_t year, int month, int day, int hour, int minute, int second) {
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

PosixTimeZone zone_of(const char* text) {
    PosixTimeZone zone{};
    EXPECT_TRUE(parse_posix_tz(text, &zone)) << text;
    return zone;
}

TEST(PosixTz, DaysFromCivilAgreesWithKnownDates) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(utc(2021, 3, 8, 20, 1, 52), 1615233712);
}

struct OffsetCase {
    const char* zone;
    int64_t at;        // UTC seconds
    int32_t expected;  // seconds east of UTC
    const char* why;
};

TEST(PosixTz, OffsetsAroundSummerTimeChanges) {
    const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";
    // 2024: last Sunday of March is the 31st, of October the 27th. Europe
    // changes at 01:00 UTC both ways.
    const OffsetCase cases[] = {
        {cet, utc(2024, 1, 15, 12, 0, 0), 3600, "winter"},
        {cet, utc(2024, 7, 15, 12, 0, 0), 7200, "summer"},
        {cet, utc(2024, 3, 31, 0, 59, 59), 3600, "last second of standard time (01:59:59 local)"},
        {cet, utc(2024, 3, 31, 1, 0, 0), 7200, "02:00 local is skipped: 03:00 follows"},
        {cet, utc(2024, 10, 27, 0, 59, 59), 7200, "first pass through 02:59:59 local"},
        {cet, utc(2024, 10, 27, 1, 0, 0), 3600, "the hour 02:00 to 03:00 local repeats"},
        {cet, utc(2024, 10, 27, 1, 59, 59), 3600, "second pass through 02:59:59 local"},
        // Southern hemisphere: summer spans the turn of the year.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utc(2024, 1, 10, 0, 0, 0), 39600, "southern summer"},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utc(2024, 6, 10, 0, 0, 0), 36000, "southern winter"},
        // No summer time; a negative offset; angle-bracket names.
        {"JST-9", utc(2024, 7, 1, 0, 0, 0), 32400, "fixed offset"},
        {"<-03>3", utc(2024, 7, 1, 0, 0, 0), -10800, "quoted numeric name"},
        // US rules by default when a summer name has none.
        {"EST5EDT", utc(2024, 3, 10, 6, 59, 59), -18000, "just before 02:00 EST on the second Sunday"},
        {"EST5EDT", utc(2024, 3, 10, 7, 0, 0), -14400, "02:00 EST becomes 03:00 EDT"},
        // Julian days: J60 is 1 March, leap year or not; 59 counts from 0.
        {"XXX0YYY,J60/0,J300/0", utc(2024, 3, 1, 0, 0, 0), 3600, "J60 is 1 March in a leap year"},
        {"XXX0YYY,J60/0,J300/0", utc(2024, 2, 29, 23, 59, 59), 0, "29 February is not counted"},
        {"XXX0YYY,59/0,300/0", utc(2024, 2, 29, 0, 0, 0), 3600, "day 59 is 29 February in a leap year"},
        // A change time past 24 h.
        {"XXX0YYY,M3.5.6/25,M10.5.6/25", utc(2024, 3, 31, 1, 0, 0), 3600, "25:00 on the last Saturday"},
        {"XXX0YYY,M3.5.6/25,M10.5.6/25", utc(2024, 3, 31, 0, 59, 59), 0, "just before it"},
    };
    for (const OffsetCase& c : cases) EXPECT_EQ(posix_tz_offset(zone_of(c.zone), c.at), c.expected) << c.why;
}

// The span around a time holds one offset, the time's own, and ends where
// the offset changes or the year of the rules turns.
TEST(PosixTz, OffsetSpanHoldsOneOffsetUpToTheNextChange) {
    for (const char* text : {"CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3", "EST5EDT", "JST-9"}) {
        SCOPED_TRACE(text);
        PosixTimeZone zone{};
        ASSERT_TRUE(parse_posix_tz(text, &zone));
        // Every 97 minutes over two years from 2023-12-01.
        for (int64_t utc = 1701388800; utc < 1701388800 + 2 * 366 * 86400LL; utc += 97 * 60) {
            int64_t from = 0;
            int64_t until = 0;
            const int32_t offset = posix_tz_offset_span(zone, utc, &from, &until);
            ASSERT_EQ(offset, posix_tz_offset(zone, utc)) << utc;
            ASSERT_LE(from, utc);
            ASSERT_GT(until, utc);
            if (!zone.has_summer) continue;
            ASSERT_EQ(posix_tz_offset(zone, from), offset) << utc;
            ASSERT_EQ(posix_tz_offset(zone, until - 1), offset) << utc;
            ASSERT_EQ(posix_tz_offset(zone, (from + until) / 2), offset) << utc;
        }
    }
}

TEST(PosixTz, RefusesMalformedStrings) {
    const char* bad[] = {
        "", "CE-1", "CET", "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0",
        "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/3x", "CET-25", ":Europe/Paris", "<+01-1",
        "CET-1CEST,J0,J100", "CET-1CEST,366,10", "CET-1:60",
    };
    for (const char* text : bad) {
        PosixTimeZone zone{};
        zone.standard_east = 123;
        EXPECT_FALSE(parse_posix_tz(text, &zone)) << text;
        EXPECT_EQ(zone.standard_east, 123) << text;
    }
}

}  // namespace
