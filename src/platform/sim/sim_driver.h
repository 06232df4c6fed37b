// SPDX-License-Identifier: MIT
//
// The simulated video driver: a session begins with the first open of the
// driver in a process (or under a new $STAMPEL_SIM_ROOT) and holds the parsed
// driver file, the request counters of the `fail` rules, the descriptors it
// handed out and the request log.
#pragma once

#include <string>

#include "platform/sim/sim_driver_config.h"

// Test hook: forgets the session as if the process had just started (closes
// its descriptors and the log, zeroes the counters). Mappings already made
// stay mapped.
void sim_driver_reset();

// Test hook: unmaps a buffer that platform_mmap mapped (`start` and the
// `length` asked for), with the inaccessible pages around it. A plain
// munmap of the buffer leaves those two pages behind, and the next mapping
// then lands at a new address: a test or fuzzer that maps afresh thousands
// of times would make the sanitizers' shadow of a new range resident each
// time, and grow without end.
void sim_unmap_buffer(void* start, size_t length);

// The pieces the buffer mapping shares with the request handling.

// True when `fd` is a descriptor of the simulated driver.
bool sim_driver_owns(int fd);

// errno for a call on `fd` that is not the driver's: EBADF when it is no
// open descriptor at all, `otherwise` when it is some other file.
int sim_foreign_fd_errno(int fd, int otherwise);

// Re-reads the driver file when it has changed. Returns 0 and the current
// description, or -1 with errno EINVAL while the file holds a bad line.
int sim_driver_refresh(const SimDriverConfig** config);

// True when a `fail` rule says this call of `request` must fail.
bool sim_driver_fail_due(const SimDriverConfig& config, int request);

// Counts a successful call of `request` for the `fail` rules.
void sim_driver_count_success(int request);

// The root the session was opened under.
const std::string& sim_driver_root();
