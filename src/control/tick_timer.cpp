// SPDX-License-Identifier: MIT

#include "control/tick_timer.h"

namespace {

constexpr long kMicrosecondsPerSecond = 1000000;

struct itimerval tick_timer;

void set_tick_timer(long interval_us, long first_us) {
    tick_timer.it_interval.tv_sec = interval_us / kMicrosecondsPerSecond;
    tick_timer.it_interval.tv_usec = interval_us % kMicrosecondsPerSecond;
    tick_timer.it_value.tv_sec = first_us / kMicrosecondsPerSecond;
    tick_timer.it_value.tv_usec = first_us % kMicrosecondsPerSecond;
    setitimer(ITIMER_REAL, &tick_timer, nullptr);
}

}  // namespace

void start_tick_timer() { set_tick_timer(kStartUpTickMicroseconds, 1); }

void slow_tick_timer(long period_microseconds) { set_tick_timer(period_microseconds, period_microseconds); }

void stop_tick_timer() { set_tick_timer(0, 0); }

const struct itimerval& tick_timer_value() { return tick_timer; }

void tick_timer_reset() { tick_timer = itimerval{}; }
