// SPDX-License-Identifier: MIT
//
// The one real-time interval timer that drives the update tick. Its record is
// rewritten whole and handed to setitimer(ITIMER_REAL) by every call here.
#pragma once

#include <sys/time.h>

// Periods of the tick: every 10 ms from start-up until a pass has submitted an
// overlay, then every 500 ms in the same-as-fast-OSD mode and every second in
// the FreeType mode.
constexpr long kStartUpTickMicroseconds = 10000;
constexpr long kFastOsdTickMicroseconds = 500000;
constexpr long kFreeTypeTickMicroseconds = 1000000;

// First expiry after 1 us, so that the first pass runs at once, then every 10 ms.
void start_tick_timer();

// From now on one expiry every `period_microseconds`, the first one period away.
void slow_tick_timer(long period_microseconds);

// Disarms the timer.
void stop_tick_timer();

// The record last handed to the timer.
const struct itimerval& tick_timer_value();

// Forgets the record (zero) without touching the timer (tests).
void tick_timer_reset();
