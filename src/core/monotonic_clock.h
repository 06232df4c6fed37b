// SPDX-License-Identifier: MIT
//
// Milliseconds on the monotonic clock, for measuring waits: they do not jump
// when the wall clock is set (as start-up itself sets it).
#pragma once

#include <ctime>

inline long long monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
