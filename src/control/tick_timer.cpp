// SPDX-License-Identifier: MIT

#include "control/tick_timer.h"

#include "platform/platform.h"

namespace {

constexpr long kMicrosecondsPerSecond = 1000000;
constexpr int64_t kNanosecondsPerMicrosecond = 1000;

struct itimerval tick_timer;
// The period the timer was slowed to; 0 while it runs at the start-up
// period or is stopped.
long slow_period_us = 0;

void set_tick_timer(long interval_us, long first_us) {
    tick_timer.it_interval.tv_sec = interval_us / kMicrosecondsPerSecond;
    tick_timer.it_interval.tv_usec = interval_us % kMicrosecondsPerSecond;
    tick_timer.it_value.tv_sec = first_us / kMicrosecondsPerSecond;
    tick_timer.it_value.tv_usec = first_us % kMicrosecondsPerSecond;
    setitimer(ITIMER_REAL, &tick_timer, nullptr);
}

// Where `ns` lies within its period, 0 to the period (times before 1970
// included).
int64_t offset_in_period(int64_t ns, long period_us) {
    const int64_t period_ns = static_cast<int64_t>(period_us) * kNanosecondsPerMicrosecond;
    const int64_t offset = ns % period_ns;
    return offset < 0 ? offset + period_ns : offset;
}

}  // namespace

void start_tick_timer() {
    slow_period_us = 0;
    set_tick_timer(kStartUpTickMicroseconds, 1);
}

long microseconds_to_phase(int64_t now_ns, long period_us) {
    const int64_t period_ns = static_cast<int64_t>(period_us) * kNanosecondsPerMicrosecond;
    const int64_t phase_ns = static_cast<int64_t>(kTickPhaseMicroseconds) * kNanosecondsPerMicrosecond;
    int64_t wait_ns = phase_ns - offset_in_period(now_ns, period_us);
    if (wait_ns <= 0) wait_ns += period_ns;
    // Rounded up: an expiry a fraction early would fall before the phase.
    const long wait_us = static_cast<long>((wait_ns + kNanosecondsPerMicrosecond - 1) / kNanosecondsPerMicrosecond);
    return wait_us < 1 ? 1 : wait_us;
}

bool tick_in_phase(int64_t ns, long period_us) {
    return offset_in_period(ns, period_us) <=
           static_cast<int64_t>(kTickPhaseToleranceMicroseconds) * kNanosecondsPerMicrosecond;
}

void slow_tick_timer(long period_microseconds) {
    slow_period_us = period_microseconds;
    // The timer runs on the monotonic clock: its first expiry is set from
    // the wall clock's reading, and later passes check that they stay there.
    set_tick_timer(period_microseconds, microseconds_to_phase(platform_time_ns(), period_microseconds));
}

void align_tick_timer() {
    if (slow_period_us > 0) slow_tick_timer(slow_period_us);
}

void keep_tick_timer_in_phase(int64_t pass_started_ns) {
    if (slow_period_us > 0 && !tick_in_phase(pass_started_ns, slow_period_us)) align_tick_timer();
}

void stop_tick_timer() {
    slow_period_us = 0;
    set_tick_timer(0, 0);
}

bool tick_timer_slowed() { return slow_period_us > 0; }

const struct itimerval& tick_timer_value() { return tick_timer; }

void tick_timer_reset() {
    tick_timer = itimerval{};
    slow_period_us = 0;
}
