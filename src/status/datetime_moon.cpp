// SPDX-License-Identifier: MIT

#include "status/datetime_moon.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/bounded_text.h"
#include "core/stamp_config.h"
#include "platform/platform.h"
#include "status/device_tree.h"

namespace {

// Times further than this from 1970 (some thirty million years) are shown
// in UTC: the zone's rules are reckoned in day counts that must not overflow.
constexpr int64_t kZoneRange = 1000000000000000LL;

StatusClock status_clock[kStreamCount];

// The time-zone property is looked for once; whether it was there only
// decides whether its absence is reported. Its value is not applied: the
// shown time is UTC either way.
bool time_zone_looked_for = false;
bool time_zone_found = false;

// What was shown last; before the first reading, the boot loader's own
// placeholders.
const ShownTime kPlaceholders{"03/08/2021", "20:01:52", 15, false};

// Whether the clock was last found earlier than the daemon was built, as
// said: the line is said once each time it comes to that.
bool said_untrusted = false;
ShownTime last_shown = kPlaceholders;

const uint16_t lunar_days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Days of a common and of a leap year before the first of each month.
const int32_t days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int32_t days_before_month_leap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// One entry per lunar year, the first beginning on 1921-02-08. Bits 0-12:
// month sizes, first month in the highest bit used (12 for a year of 13
// months, else 11), a set bit is 30 days and a clear one 29. Bits 16-19: the
// month after which the leap month comes (0: none); only used here to tell a
// 13-month year, whose entry is 4095 or more.
const uint32_t lunar_year_table[100] = {
    0x00A4B, 0x5164B, 0x006A5, 0x006D4, 0x415B5, 0x002B6, 0x00957, 0x2092F, 0x00497, 0x60C96,
    0x00D4A, 0x00EA5, 0x50DA9, 0x005AD, 0x002B6, 0x3126E, 0x0092E, 0x7192D, 0x00C95, 0x00D4A,
    0x61B4A, 0x00B55, 0x0056A, 0x4155B, 0x0025D, 0x0092D, 0x2192B, 0x00A95, 0x71695, 0x006CA,
    0x00B55, 0x50AB5, 0x004DA, 0x00A5B, 0x30A57, 0x0052B, 0x8152A, 0x00E95, 0x006AA, 0x615AA,
    0x00AB5, 0x004B6, 0x414AE, 0x00A57, 0x00526, 0x31D26, 0x00D95, 0x70B55, 0x0056A, 0x0096D,
    0x5095D, 0x004AD, 0x00A4D, 0x41A4D, 0x00D25, 0x81AA5, 0x00B54, 0x00B6A, 0x612DA, 0x0095B,
    0x0049B, 0x41497, 0x00A4B, 0xA164B, 0x006A5, 0x006D4, 0x615B4, 0x00AB6, 0x00957, 0x5092F,
    0x00497, 0x0064B, 0x30D4A, 0x00EA5, 0x80D65, 0x005AC, 0x00AB6, 0x5126D, 0x0092E, 0x00C96,
    0x41A95, 0x00D4A, 0x00DA5, 0x20B55, 0x0056A, 0x7155B, 0x0025D, 0x0092D, 0x5192B, 0x00A95,
    0x00B4A, 0x416AA, 0x00AD5, 0x90AB5, 0x004BA, 0x00A5B, 0x60A57, 0x0052B, 0x00A93, 0x40E95,
};

// Approximation for years outside the table: a mean lunation of 29.5 days,
// anchored on 1977, rounded by the tenths digit.
uint8_t moon_phase_by_formula(int year, uint8_t month, uint8_t day) {
    const bool leap = is_leap_year(static_cast<uint16_t>(year)) != 0;
    const int32_t* before = leap ? days_before_month_leap : days_before_month;
    const int doy = before[month - 1] + day;
    // Floor division keeps the remainder in 0..3 for years before 1977 too,
    // so a clock that was never set (1970) still lands in range.
    const int r = year - 1977;
    int q = r / 4;
    int k = r % 4;
    if (k < 0) {
        k += 4;
        q -= 1;
    }
    const float x = static_cast<float>(14.0 * q + 10.6 * (k + 1) + doy);
    const double xd = x;
    const double a = xd - 29.5 * std::floor(xd / 29.5);  // 0 <= a < 29.5
    const int whole = static_cast<int>(std::floor(a));
    const int tenths = static_cast<int>(std::floor(10.0 * a)) % 10;
    int result = tenths >= 5 ? whole + 1 : whole;
    if (result == 0) result = 30;
    return static_cast<uint8_t>(result);
}

// Walks the lunar months from 1921-02-08 to the date (years 2000 to 2020).
uint8_t moon_phase_by_table(int year, uint8_t month, uint8_t day) {
    const int leap_day = (month > 2 && year % 4 == 0) ? 1 : 0;
    // The 16-bit wrap is part of the count: 365 * year modulo 65536 lands on
    // the day offset from 1921-02-08 for the years this branch serves.
    uint32_t n = (lunar_days_before_month[month - 1] + day + 365u * static_cast<uint32_t>(year) +
                  static_cast<uint32_t>((year - 1921) / 4) + 19693u + static_cast<uint32_t>(leap_day)) %
                 65536u;
    for (uint32_t entry : lunar_year_table) {
        const int top_bit = entry >= 4095 ? 12 : 11;
        for (int bit = top_bit; bit >= 0; --bit) {
            const uint32_t len = (entry >> bit) & 1u ? 30u : 29u;
            if (n <= len) return static_cast<uint8_t>(n);
            n -= len;
        }
    }
    // Only a day number past the end of 2020 gets here; the table has no
    // answer for it, the approximation does.
    return moon_phase_by_formula(year, month, day);
}

}  // namespace

uint8_t is_leap_year(uint16_t year) {
    return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 1 : 0;
}

uint8_t get_moon_phase(uint16_t year, uint8_t month, uint8_t day) {
    // A year is taken in full (2000 to 2100) or as its last two digits (0 to
    // 100, standing for 2000 to 2100): 2000 to 2020 are in the table, the
    // other years of the century go to the approximation with their full
    // value. Years before 2000 and after 2100 go to the approximation as
    // they are.
    const int y0 = year >= 2000 ? year - 2000 : year;
    if (y0 <= 20) return moon_phase_by_table(2000 + y0, month, day);
    const int full_year = y0 <= 100 ? 2000 + y0 : year;
    return moon_phase_by_formula(full_year, month, day);
}

namespace {

// The seconds stream 1 shows. It follows the clock, except that a small step
// back (a time-sync correction of a clock that ran fast) holds the shown
// time until the clock has caught up, so that no second is shown twice. How
// long a hold lasts is measured by the clock's own running (the sum of its
// forward moves), so that further small steps back during a hold cannot
// freeze the shown time for longer than kLongestClockHoldSeconds.
time_t stream1_seconds(time_t now) {
    StatusClock& clock = status_clock[1];
    int64_t reference;
    if (!clock.boot_secs_loaded) {
        uint64_t boot_secs = 0;
        device_tree_read_u64("fastosd_last_secs", &boot_secs, kLargestBootSeconds);
        clock.boot_secs = static_cast<int64_t>(boot_secs);
        clock.boot_secs_loaded = 1;
        reference = clock.boot_secs;
    } else {
        reference = clock.last_shown_secs;
    }
    int64_t shown = now;
    // Written so that nothing overflows, whatever the boot loader's seconds.
    const bool small_step_back = now < reference && now >= reference - kLongestClockHoldSeconds;
    if (small_step_back) {
        if (!clock.holding) {
            clock.holding = 1;
            clock.held_secs = 0;
        } else if (now > clock.last_clock_secs) {
            clock.held_secs += now - clock.last_clock_secs;
        }
        if (clock.held_secs < kLongestClockHoldSeconds) {
            shown = reference;
        } else {
            clock.holding = 0;  // held long enough: the clock again
        }
    } else {
        clock.holding = 0;
    }
    clock.last_clock_secs = now;
    clock.last_shown_secs = shown;
    return static_cast<time_t>(shown);
}

// Writes the decimal digits of `value` at `at`; returns the end.
char* put_decimal(char* at, long long value) {
    char digits[24];
    int count = 0;
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *at++ = '-';
    while (count > 0) *at++ = digits[--count];
    return at;
}

// The debug line of every stream-pass that reads the clock as it is,
// "[update_datetime_moonphase_info:1758] g_update_stream_id:%d t:%lld",
// joined by hand: it is said on every stream-pass.
void say_clock_read(int clock_stream, time_t t) {
    static const char kHead[] = "[update_datetime_moonphase_info:1758] g_update_stream_id:";
    char line[sizeof kHead + 48];
    memcpy(line, kHead, sizeof kHead - 1);
    char* at = put_decimal(line + sizeof kHead - 1, clock_stream);
    memcpy(at, " t:", 3);
    at = put_decimal(at + 3, static_cast<long long>(t));
    *at++ = '\n';
    fwrite(line, 1, static_cast<size_t>(at - line), stdout);
}

// What the last texts were made from, so that the next second costs only
// its time text, and the next day its date and moon.
struct ShownTimeMemory {
    bool valid;
    int64_t seconds;          // the clock's seconds the texts show
    bool twelve_hour;
    DateOrder date_order;
    bool zone_set;
    PosixTimeZone zone;
    int64_t offset_from;      // the zone's offset holds over these seconds
    int64_t offset_until;
    int32_t offset;
    int64_t day_start;        // local seconds of the shown day's midnight
    ShownTime texts;
};
ShownTimeMemory memory{};

bool same_choices(const ShownTimeMemory& m, const StampConfig& config) {
    return m.valid && m.twelve_hour == config.twelve_hour && m.date_order == config.date_order &&
           m.zone_set == config.zone_set && (!config.zone_set || memcmp(&m.zone, &config.zone, sizeof m.zone) == 0);
}

// The local time of the configured zone (UTC without one) for `t`. A time
// too close to the end of the range to take an offset is shown as it is.
time_t local_time_of(const StampConfig& config, bool same, time_t t) {
    if (!config.zone_set || t >= kZoneRange || t <= -kZoneRange) return t;
    if (!same || t < memory.offset_from || t >= memory.offset_until)
        memory.offset = posix_tz_offset_span(config.zone, static_cast<int64_t>(t), &memory.offset_from,
                                             &memory.offset_until);
    return t + memory.offset;
}

}  // namespace

int update_datetime_moonphase_info(const StampConfig& config, int clock_stream, ShownTime* shown) {
    return update_datetime_moonphase_info_at(config, clock_stream, platform_time(), shown);
}

namespace {

// A time as the daemon's lines show it: UTC, numbers without leading zeros.
void say_untrusted_clock(time_t t, int64_t built) {
    struct tm clock;
    struct tm day;
    const time_t built_t = static_cast<time_t>(built);
    if (gmtime_r(&t, &clock) == nullptr || gmtime_r(&built_t, &day) == nullptr) return;
    printf("The clock reads %d-%d-%d %d:%d:%d, earlier than this daemon was built (%d-%d-%d): it cannot be right, "
           "and the date and time are not shown until it is set\n",
           clock.tm_year + 1900, clock.tm_mon + 1, clock.tm_mday, clock.tm_hour, clock.tm_min, clock.tm_sec,
           day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

int shown_time_of(const StampConfig& config, time_t t, ShownTime* shown);

}  // namespace

int update_datetime_moonphase_info_at(const StampConfig& config, int clock_stream, time_t now, ShownTime* shown) {
    time_t t;
    if (clock_stream == 1) {
        t = stream1_seconds(now);
    } else {
        t = now;
        // The clock read says nothing new on every pass: a quiet log leaves it out.
        if (config.log_level != LogLevel::kQuiet) say_clock_read(clock_stream, t);
    }

    // A board without the time-zone property shows the clock all the same;
    // the reader reports the missing property, once.
    if (!time_zone_looked_for) {
        time_zone_looked_for = true;
        int32_t zone = 0;
        time_zone_found = device_tree_read_int("kx_time_zone", &zone) == 0;
    }

    const int64_t built = platform_build_time();
    const bool untrusted = static_cast<int64_t>(t) < built;
    if (untrusted && !said_untrusted) say_untrusted_clock(t, built);
    said_untrusted = untrusted;
    const int result = shown_time_of(config, t, shown);
    shown->untrusted = untrusted;
    return result;
}

namespace {

// The texts and the moon of the shown seconds `t`.
int shown_time_of(const StampConfig& config, time_t t, ShownTime* shown) {
    const bool same = same_choices(memory, config);
    // Texts made for other choices are of no use (the zone's offset kept
    // below is then the new choices', and the texts are written afresh).
    if (!same) memory.valid = false;
    if (same && memory.seconds == t) {
        *shown = memory.texts;
        return 0;
    }
    // The local time of the configured zone: its date is also the one whose
    // moon is shown.
    const time_t local = local_time_of(config, same, t);
    if (same && local >= memory.day_start && local - memory.day_start < 86400) {
        // The same day: the date and the moon stay.
        const int64_t of_day = local - memory.day_start;
        write_time_text(config.twelve_hour, memory.texts.time, sizeof memory.texts.time,
                        static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                        static_cast<int>(of_day % 60));
        memory.seconds = t;
        last_shown = memory.texts;
        *shown = memory.texts;
        return 0;
    }
    // A time the calendar cannot hold shows what was shown last.
    struct tm tm_local;
    if (gmtime_r(&local, &tm_local) == nullptr) {
        *shown = last_shown;
        return 0;
    }
    const int year = tm_local.tm_year + 1900;
    const int month = tm_local.tm_mon + 1;
    const int day = tm_local.tm_mday;

    shown->moon_icon = 30 - get_moon_phase(static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                                           static_cast<uint8_t>(day));
    write_time_text(config.twelve_hour, shown->time, sizeof shown->time, tm_local.tm_hour, tm_local.tm_min,
                    tm_local.tm_sec);
    write_date_text(config.date_order, shown->date, sizeof shown->date, year, month, day);
    last_shown = *shown;

    memory.valid = true;
    memory.seconds = t;
    memory.twelve_hour = config.twelve_hour;
    memory.date_order = config.date_order;
    memory.zone_set = config.zone_set;
    memory.zone = config.zone;
    memory.day_start = static_cast<int64_t>(local) - (tm_local.tm_hour * 3600 + tm_local.tm_min * 60 + tm_local.tm_sec);
    memory.texts = *shown;
    return 0;
}

}  // namespace

void dash_shown_time(ShownTime* shown) {
    for (char* text : {shown->date, shown->time}) {
        for (char* c = text; *c != '\0'; c++) {
            if ((*c >= '0' && *c <= '9') || *c == 'A' || *c == 'P' || *c == 'M') *c = '-';
        }
    }
    shown->moon_icon = -1;
}

// Written digit by digit rather than formatted (this runs whenever the
// second changes), as "%02d:%02d:%02d" and the like would write it.
void write_time_text(bool twelve_hour, char* out, size_t size, int hour, int minute, int second) {
    const int shown_hour = !twelve_hour ? hour : (hour % 12 == 0 ? 12 : hour % 12);  // 00:xx is 12:xx AM
    const bool two_digits = shown_hour >= 0 && shown_hour < 100 && minute >= 0 && minute < 100 && second >= 0 &&
                            second < 100 && hour >= 0;
    if (!two_digits) {
        join_bounded(out, size, {padded_decimal(shown_hour, 2).text, ":", padded_decimal(minute, 2).text, ":",
                                 padded_decimal(second, 2).text, !twelve_hour ? "" : hour < 12 ? " AM" : " PM"});
        return;
    }
    char text[12] = {static_cast<char>('0' + shown_hour / 10), static_cast<char>('0' + shown_hour % 10), ':',
                     static_cast<char>('0' + minute / 10),     static_cast<char>('0' + minute % 10),     ':',
                     static_cast<char>('0' + second / 10),     static_cast<char>('0' + second % 10)};
    size_t length = 8;
    if (twelve_hour) {
        memcpy(text + 8, hour < 12 ? " AM" : " PM", 3);
        length = 11;
    }
    if (size == 0) return;
    if (length > size - 1) length = size - 1;
    memcpy(out, text, length);
    out[length] = '\0';
}

void write_date_text(DateOrder order, char* out, size_t size, int year, int month, int day) {
    const NumberText y = padded_decimal(year, 4);
    const NumberText m = padded_decimal(month, 2);
    const NumberText d = padded_decimal(day, 2);
    switch (order) {
    case DateOrder::kMonthDayYear: join_bounded(out, size, {m.text, "/", d.text, "/", y.text}); break;
    case DateOrder::kDayMonthYear: join_bounded(out, size, {d.text, "/", m.text, "/", y.text}); break;
    case DateOrder::kYearMonthDay: join_bounded(out, size, {y.text, "-", m.text, "-", d.text}); break;
    case DateOrder::kDayMonthYearDots: join_bounded(out, size, {d.text, ".", m.text, ".", y.text}); break;
    }
}

const StatusClock& shown_clock(int stream) { return status_clock[stream]; }

bool time_zone_seen() { return time_zone_found; }

void datetime_moon_reset() {
    for (StatusClock& clock : status_clock) clock = StatusClock{};
    memory = ShownTimeMemory{};
    time_zone_looked_for = false;
    time_zone_found = false;
    last_shown = kPlaceholders;
    said_untrusted = false;
}
