// SPDX-License-Identifier: MIT
//
// Internal to the simulator: where its root is and how paths map into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// $STAMPEL_SIM_ROOT, or null when unset. Read afresh on every call so that
// tests can point one process at several roots in turn.
const char* sim_root_dir();

// The host path of a path as the daemon knows it: absolute paths under the
// root, relative ones as they are. Returns false when it does not fit `size`
// bytes (`out` then holds a cut path).
bool sim_resolve(const char* path, char* out, size_t size);
std::string sim_resolve(const char* path);

// Sets the simulated wall clock as the clock command does: `t` now, moving on
// with the monotonic clock.
void sim_clock_set_from(time_t t);

// Whether the clock can be set to `seconds`: it counts nanoseconds in 64
// bits, as Linux does, so it holds times up to the year 2261 (and as far
// before 1970).
bool sim_clock_can_hold(int64_t seconds);
