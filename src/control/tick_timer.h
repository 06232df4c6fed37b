// The one real-time interval timer that drives the update tick.
#pragma once

#include <sys/time.h>

extern struct itimerval tick_timer;

// Rewrites all four values of `tick_timer` and hands it to setitimer(ITIMER_REAL).
void set_tick_timer(long interval_sec, long interval_usec, long first_sec, long first_usec);
