#include "control/tick_timer.h"

struct itimerval tick_timer;

void set_tick_timer(long interval_sec, long interval_usec, long first_sec, long first_usec) {
    tick_timer.it_interval.tv_sec = interval_sec;
    tick_timer.it_interval.tv_usec = interval_usec;
    tick_timer.it_value.tv_sec = first_sec;
    tick_timer.it_value.tv_usec = first_usec;
    setitimer(ITIMER_REAL, &tick_timer, nullptr);
}
