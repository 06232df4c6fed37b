// SPDX-License-Identifier: MIT
//
// Local time from a POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"): a
// standard offset and, optionally, a summer-time offset with the rules of
// when it starts and ends. The rules are read from the string itself, so no
// zoneinfo files are needed on the camera.
#pragma once

#include <cstdint>

// When a change to or from summer time happens in a year.
struct TzChangeRule {
    enum Kind : uint8_t { kMonthWeekDay, kJulianNoLeap, kDayOfYear } kind;
    uint8_t month;    // kMonthWeekDay: 1 to 12
    uint8_t week;     // kMonthWeekDay: 1 to 5, 5 being the last
    uint8_t weekday;  // kMonthWeekDay: 0 (Sunday) to 6
    uint16_t day;     // kJulianNoLeap: 1 to 365; kDayOfYear: 0 to 365
    int32_t time;     // seconds after local midnight, in the time in force before the change
};

struct PosixTimeZone {
    int32_t standard_east;  // seconds to add to UTC for standard time
    bool has_summer;
    int32_t summer_east;    // seconds to add to UTC for summer time
    TzChangeRule start;     // to summer time
    TzChangeRule end;       // back to standard time
};

// Reads `text` into `zone`. Returns false, leaving `zone` as it was, when
// the text is no POSIX TZ string. A summer-time name without rules takes
// the rules M3.2.0,M11.1.0, as the C library does.
bool parse_posix_tz(const char* text, PosixTimeZone* zone);

// Seconds to add to `utc` (seconds since the epoch) for the local time.
int32_t posix_tz_offset(const PosixTimeZone& zone, int64_t utc);

// The same, with the seconds [*from, *until) around `utc` over which that
// offset holds (from the last change to the next), so that a clock can keep
// it until then. Each rule changes the offset once a year, at its instant,
// whatever year that instant falls in; two changes at one instant take
// effect in the order of their years, and within a year the start first: a
// summer time ending where the next year's starts lasts all year, one that
// ends where it starts never holds.
int32_t posix_tz_offset_span(const PosixTimeZone& zone, int64_t utc, int64_t* from, int64_t* until);

// Days from 1970-01-01 to the Gregorian date.
int64_t days_from_civil(int64_t year, int month, int day);
