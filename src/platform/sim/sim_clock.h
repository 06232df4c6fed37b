// SPDX-License-Identifier: MIT
//
// Test hooks of the simulator's wall clock. Only tests use them; the daemon
// moves the clock through platform_run_clock_command like on a device.
#pragma once

#include <cstdint>
#include <ctime>

// From now on platform_time() returns exactly `t`, until the next call of a
// hook or of the clock command.
void sim_clock_fix(time_t t);

// The same to the nanosecond: platform_time_ns() returns exactly `ns`.
void sim_clock_fix_ns(int64_t ns);

// Undoes sim_clock_fix: the host's time again. A time that the clock command
// set before the fix is not brought back (a fix replaces it); after a
// release only a new clock command moves the clock away from the host's.
// Without a fix in force it changes nothing.
void sim_clock_release();

// Forgets any time set by the clock command or a hook: the host's time again,
// as in a process that has just started.
void sim_clock_use_host();
