// SPDX-License-Identifier: MIT

#pragma once
#include <unistd.h>

template <typename F>
bool wait_until(F condition, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        if (condition()) return true;
        usleep(10000);
    }
    return condition();
}
