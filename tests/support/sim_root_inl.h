// SPDX-License-Identifier: MIT

#pragma once
#include <chrono>
#include <unistd.h>

// Measured on the monotonic clock: however long each look at the condition
// takes (a busy machine, a sanitizer), the wait ends on time.
template <typename F>
bool wait_until(F condition, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        usleep(10000);
    }
    return condition();
}
