// SPDX-License-Identifier: MIT
//
// Date, time and moon-phase icon of the overlay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/stamp_config.h"
#include "core/stream_view.h"

// The clock the date refresher shows for a stream (only stream 1 keeps one).
struct StatusClock {
    uint8_t boot_secs_loaded;  // the boot loader's seconds have been read
    int64_t boot_secs;         // the boot loader's last seconds value
    int64_t last_shown_secs;   // the seconds shown by the last call
    uint8_t holding;           // the clock is behind the shown time, which holds
    int64_t held_secs;         // seconds the clock has run since the hold began
    int64_t last_clock_secs;   // the clock as the last call read it
};

// The largest step back of the clock over which stream 1's shown time holds,
// and the longest it holds while the clock runs.
constexpr int64_t kLongestClockHoldSeconds = 10;

// The largest boot-loader seconds value taken as a time: one second more must
// still be a time (start-up sets the clock one second past it).
constexpr uint64_t kLargestBootSeconds = static_cast<uint64_t>(INT64_MAX) - 1;

// Reads the clock a stream shows and writes its date and time texts and moon
// number into `*shown` (what the date and time items and the moon show), in the configured date order, clock and time zone
// (UTC without one; the moon of the local date). `clock_stream` 1 is the
// stream whose shown clock starts from the seconds the boot loader's fast
// on-screen display showed last and follows the clock, with one exception:
// when the clock is behind the shown time by at most
// kLongestClockHoldSeconds (a time-sync correction), the shown time holds
// until the clock has caught up, so that no second is shown twice; it holds
// for at most kLongestClockHoldSeconds of running clock. A step ahead, and a
// larger step back, are followed at once. Any other number reads the clock
// as it is and says so in one line, "[update_datetime_moonphase_info:1758]
// g_update_stream_id:<clock_stream> t:<seconds>" (the FreeType mode reads
// it as stream 0), unless the configuration's log level is quiet. The time-zone property of the device tree is looked for
// once; without it the clock is shown all the same (its value is not
// applied either way). Shown seconds earlier than the day the daemon was
// built (platform_build_time()) set `untrusted`, and the first such call
// says in one line that the clock cannot be right (again after it was set
// and then fell back). Always returns 0.
int update_datetime_moonphase_info(const StampConfig& config, int clock_stream, ShownTime* shown);

// The same for the clock reading `now` (platform_time()): a pass reads the
// clock once and shows every stream from that reading. The texts of a
// second already shown are kept, the date and the moon of a day already
// shown too, and a time zone's offset until its next change: a pass only
// writes what the new second changed.
int update_datetime_moonphase_info_at(const StampConfig& config, int clock_stream, time_t now, ShownTime* shown);

// Writes dashes in the boxes of the date and time texts (every digit, and
// AM or PM, becomes "-": "--/--/----", "--:--:--"), and leaves the moon
// out, for a clock that cannot be right (`untrusted`).
void dash_shown_time(ShownTime* shown);

// The time text: "HH:MM:SS", or in the 12-hour clock "hh:MM:SS AM" /
// "hh:MM:SS PM" with 12 for the hours 0 and 12.
void write_time_text(bool twelve_hour, char* out, size_t size, int hour, int minute, int second);

// The date text in `order` (month is 1 to 12).
void write_date_text(DateOrder order, char* out, size_t size, int year, int month, int day);

// Lunar day (moon age) of a Gregorian date, 1 to 30. Dates of 2000 to 2020
// come from the lunar-year table; every other year from an approximation.
// month is 1 to 12, day 1 to 31.
uint8_t get_moon_phase(uint16_t year, uint8_t month, uint8_t day);

// 1 for a Gregorian leap year, else 0.
uint8_t is_leap_year(uint16_t year);

// The clock kept for stream `stream` (0 to 7).
const StatusClock& shown_clock(int stream);

// Whether the time-zone property was found when it was looked for (once,
// in the first call).
bool time_zone_seen();

// Forgets the clocks and the time-zone property, as at process start.
void datetime_moon_reset();
