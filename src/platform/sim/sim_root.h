// SPDX-License-Identifier: MIT
//
// Internal to the simulator: where its root is and how paths map into it.
#pragma once

#include <cstddef>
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
