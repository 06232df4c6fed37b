// SPDX-License-Identifier: MIT
//
// Calendar date and time of a count of seconds since 1970-01-01 UTC, in
// 64-bit arithmetic, so that it holds on targets whose time_t is 32 bits.
#pragma once

#include <cstdint>
#include <ctime>

// The daemon shows and sets times past 2038-01-19 03:14:07 UTC; a 32-bit
// target is built with _TIME_BITS=64 (see CMakeLists.txt).
static_assert(sizeof(time_t) >= 8, "time_t must have 64 bits");

struct CivilTime {
    int64_t year;
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;
    int minute;
    int second;
};

CivilTime civil_time_from_epoch(int64_t seconds);
