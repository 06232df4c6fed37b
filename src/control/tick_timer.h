// SPDX-License-Identifier: MIT
//
// The one real-time interval timer that drives the update tick. Its record is
// rewritten whole and handed to setitimer(ITIMER_REAL) by every call here.
#pragma once

#include <cstdint>
#include <sys/time.h>

// Periods of the tick: every 10 ms from start-up until a pass has submitted an
// overlay, then every 500 ms in the same-as-fast-OSD mode and every second in
// the FreeType mode.
constexpr long kStartUpTickMicroseconds = 10000;
constexpr long kFastOsdTickMicroseconds = 500000;
constexpr long kFreeTypeTickMicroseconds = 1000000;

// Once slowed, the expiries fall this long after a multiple of the period on
// the wall clock (so just after each of its seconds): the pass then shows
// the second that has just begun.
constexpr long kTickPhaseMicroseconds = 5000;
// A pass that starts later than this after a multiple of the period (or
// before it) is out of phase: the clock was stepped, or the timer drifted
// from the wall clock, and the timer is aligned again.
constexpr long kTickPhaseToleranceMicroseconds = 30000;

// First expiry after 1 us, so that the first pass runs at once, then every 10 ms.
void start_tick_timer();

// From now on one expiry every `period_microseconds`, the first one at the
// next kTickPhaseMicroseconds past a multiple of the period on the wall clock.
void slow_tick_timer(long period_microseconds);

// Aligns a slowed timer with the wall clock again, keeping its period; does
// nothing before the timer is slowed or after it is stopped.
void align_tick_timer();

// Aligns a slowed timer again when the pass that began at wall-clock time
// `pass_started_ns` (platform_time_ns) ran out of phase.
void keep_tick_timer_in_phase(int64_t pass_started_ns);

// Disarms the timer.
void stop_tick_timer();

// Whether the timer runs at a slowed period: a pass has shown an overlay.
bool tick_timer_slowed();

// Microseconds from wall-clock time `now_ns` to the next expiry that falls
// kTickPhaseMicroseconds past a multiple of `period_microseconds`: 1 to
// period_microseconds.
long microseconds_to_phase(int64_t now_ns, long period_microseconds);

// Whether wall-clock time `ns` lies within the tolerance after a multiple of
// `period_microseconds`.
bool tick_in_phase(int64_t ns, long period_microseconds);

// The record last handed to the timer.
const struct itimerval& tick_timer_value();

// Forgets the record (zero) without touching the timer (tests).
void tick_timer_reset();
