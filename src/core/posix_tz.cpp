// SPDX-License-Identifier: MIT

#include "core/posix_tz.h"

#include <cctype>
#include <cstdint>
#include <initializer_list>

namespace {

// Zone names: three or more letters, or any characters of [A-Za-z0-9+-]
// between '<' and '>'.
bool read_name(const char** p) {
    const char* s = *p;
    int length = 0;
    if (*s == '<') {
        ++s;
        while (isalnum(static_cast<unsigned char>(*s)) || *s == '+' || *s == '-') {
            ++s;
            ++length;
        }
        if (*s != '>') return false;
        ++s;
    } else {
        while (isalpha(static_cast<unsigned char>(*s))) {
            ++s;
            ++length;
        }
    }
    if (length < 3) return false;
    *p = s;
    return true;
}

bool read_number(const char** p, int low, int high, int* value) {
    const char* s = *p;
    if (!isdigit(static_cast<unsigned char>(*s))) return false;
    int n = 0;
    while (isdigit(static_cast<unsigned char>(*s))) {
        n = n * 10 + (*s - '0');
        if (n > high) return false;
        ++s;
    }
    if (n < low) return false;
    *value = n;
    *p = s;
    return true;
}

// [+-]hh[:mm[:ss]] with hours up to `max_hours`, in seconds.
bool read_time(const char** p, int max_hours, int32_t* seconds) {
    const char* s = *p;
    int sign = 1;
    if (*s == '+' || *s == '-') {
        if (*s == '-') sign = -1;
        ++s;
    }
    int hours = 0, minutes = 0, secs = 0;
    if (!read_number(&s, 0, max_hours, &hours)) return false;
    if (*s == ':') {
        ++s;
        if (!read_number(&s, 0, 59, &minutes)) return false;
        if (*s == ':') {
            ++s;
            if (!read_number(&s, 0, 59, &secs)) return false;
        }
    }
    *seconds = sign * (hours * 3600 + minutes * 60 + secs);
    *p = s;
    return true;
}

bool read_rule(const char** p, TzChangeRule* rule) {
    const char* s = *p;
    int a = 0, b = 0, c = 0;
    if (*s == 'M') {
        ++s;
        if (!read_number(&s, 1, 12, &a) || *s++ != '.' || !read_number(&s, 1, 5, &b) || *s++ != '.' ||
            !read_number(&s, 0, 6, &c))
            return false;
        rule->kind = TzChangeRule::kMonthWeekDay;
        rule->month = static_cast<uint8_t>(a);
        rule->week = static_cast<uint8_t>(b);
        rule->weekday = static_cast<uint8_t>(c);
    } else if (*s == 'J') {
        ++s;
        if (!read_number(&s, 1, 365, &a)) return false;
        rule->kind = TzChangeRule::kJulianNoLeap;
        rule->day = static_cast<uint16_t>(a);
    } else {
        if (!read_number(&s, 0, 365, &a)) return false;
        rule->kind = TzChangeRule::kDayOfYear;
        rule->day = static_cast<uint16_t>(a);
    }
    rule->time = 2 * 3600;
    // The time of day may lie outside 0 to 24 h (up to 167 h either way), so
    // that a change "at 25:00 on the last Saturday" can be written.
    if (*s == '/' && !read_time(&(++s), 167, &rule->time)) return false;
    *p = s;
    return true;
}

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Seconds since the epoch, in local wall-clock reckoning (not UTC), of the
// rule's day in `year` at local midnight.
int64_t rule_day_start(const TzChangeRule& rule, int64_t year) {
    int64_t day = 0;
    switch (rule.kind) {
    case TzChangeRule::kJulianNoLeap: {
        // Day 60 is 1 March in every year: 29 February is never counted.
        day = days_from_civil(year, 1, 1) + rule.day - 1;
        if (is_leap(year) && rule.day >= 60) day += 1;
        break;
    }
    case TzChangeRule::kDayOfYear:
        day = days_from_civil(year, 1, 1) + rule.day;
        break;
    case TzChangeRule::kMonthWeekDay: {
        const int64_t first = days_from_civil(year, rule.month, 1);
        // 1970-01-01 was a Thursday (4).
        const int first_weekday = static_cast<int>(((first % 7) + 7 + 4) % 7);
        day = first + (rule.weekday - first_weekday + 7) % 7 + 7 * (rule.week - 1);
        static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int length = kMonthDays[rule.month - 1];
        if (rule.month == 2 && is_leap(year)) length = 29;
        while (day >= first + length) day -= 7;  // week 5: the last such day
        break;
    }
    }
    return day * 86400;
}

}  // namespace

int64_t days_from_civil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

bool parse_posix_tz(const char* text, PosixTimeZone* zone) {
    if (text == nullptr) return false;
    const char* s = text;
    if (*s == ':') return false;  // a zoneinfo file name: not read here
    PosixTimeZone z{};
    int32_t standard_west = 0;
    if (!read_name(&s) || !read_time(&s, 24, &standard_west)) return false;
    // The string gives hours west of Greenwich (CET-1 is one hour east).
    z.standard_east = -standard_west;
    if (*s != '\0') {
        if (!read_name(&s)) return false;
        z.has_summer = true;
        z.summer_east = z.standard_east + 3600;
        if (*s != ',' && *s != '\0') {
            int32_t summer_west = 0;
            if (!read_time(&s, 24, &summer_west)) return false;
            z.summer_east = -summer_west;
        }
        if (*s == '\0') {
            const char* us_rules = "M3.2.0,M11.1.0";
            const char* r = us_rules;
            read_rule(&r, &z.start);
            ++r;
            read_rule(&r, &z.end);
        } else {
            ++s;  // the comma
            if (!read_rule(&s, &z.start) || *s++ != ',' || !read_rule(&s, &z.end) || *s != '\0') return false;
        }
    }
    *zone = z;
    return true;
}

int32_t posix_tz_offset(const PosixTimeZone& zone, int64_t utc) {
    int64_t from = 0;
    int64_t until = 0;
    return posix_tz_offset_span(zone, utc, &from, &until);
}

namespace {

// Year of a day count since 1970-01-01 (civil-from-days, year part only).
int64_t year_of_days(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    return yoe + era * 400 + (mp >= 10 ? 1 : 0);
}

// One change as the rules make it once a year: its instant in UTC, the
// year it is reckoned in, and whether it starts summer time.
struct Change {
    int64_t at;
    int64_t year;
    bool to_summer;
};

// Whether `a` takes effect before `b`. Two changes at one instant take
// effect in the order of their years, and within a year the start before
// the end: a summer time that ends where the next year's starts lasts all
// year (EST5EDT,0/0,J365/25), one that ends where it starts never holds.
bool before(const Change& a, const Change& b) {
    if (a.at != b.at) return a.at < b.at;
    if (a.year != b.year) return a.year < b.year;
    return a.to_summer && !b.to_summer;
}

}  // namespace

int32_t posix_tz_offset_span(const PosixTimeZone& zone, int64_t utc, int64_t* from, int64_t* until) {
    if (!zone.has_summer) {
        *from = INT64_MIN;
        *until = INT64_MAX;
        return zone.standard_east;
    }
    // Every change happens once a year, at its instant, whatever year that
    // instant falls in: a time of day of up to 167 h either way, a day 365
    // of a common year or the zone's offset can carry a change across the
    // turn of the year. So the changes of the years around `utc` are put in
    // order, and the last one at or before it decides.
    int64_t days = utc / 86400;
    if (utc % 86400 < 0) days -= 1;
    const int64_t year = year_of_days(days);
    Change changes[10];
    int count = 0;
    for (int64_t y = year - 2; y <= year + 2; y++) {
        // The start is given in standard time, the end in summer time.
        changes[count++] = {rule_day_start(zone.start, y) + zone.start.time - zone.standard_east, y, true};
        changes[count++] = {rule_day_start(zone.end, y) + zone.end.time - zone.summer_east, y, false};
    }
    // Insertion sort: ten entries, no allocation.
    for (int i = 1; i < count; i++) {
        const Change c = changes[i];
        int j = i;
        for (; j > 0 && before(c, changes[j - 1]); j--) changes[j] = changes[j - 1];
        changes[j] = c;
    }
    int last = -1;
    for (int i = 0; i < count && changes[i].at <= utc; i++) last = i;
    // Two years back always holds a change before `utc` (a rule's instant
    // lies within a week of its year); the guard keeps a broken zone sane.
    const bool summer = last >= 0 && changes[last].to_summer;
    *from = last >= 0 ? changes[last].at : INT64_MIN;
    *until = last + 1 < count ? changes[last + 1].at : INT64_MAX;
    return summer ? zone.summer_east : zone.standard_east;
}
